'use strict';
// WebKit real: WebKitWebDriver de Debian bajo Xvfb, manejado por selenium-webdriver.
const fs = require('node:fs');
const net = require('node:net');
const { spawn } = require('node:child_process');
const { Builder } = require('selenium-webdriver');
const { puertoLibre } = require('./servidor');
const { pausa: esperar, esperarPuerto } = require('./esperar');
const { abrirXvfb, terminar } = require('./pantalla');

const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser']
  .find((r) => fs.existsSync(r));

async function abrirWebKit(ancho, alto) {
  if (!MINIBROWSER) throw new Error('Falta MiniBrowser: instala webkit2gtk-driver');
  const xvfb = await abrirXvfb();
  const pantalla = xvfb.pantalla;
  const puerto = await puertoLibre();
  const driver = spawn('WebKitWebDriver', ['--port=' + puerto], {
    env: Object.assign({}, process.env, { DISPLAY: pantalla }), stdio: 'ignore'
  });
  try {
    await esperarPuerto(puerto, 15000);
  } catch (e) {
    await terminar(driver);
    await xvfb.cerrar();
    throw e;
  }
  const sesion = await new Builder()
    .usingServer('http://127.0.0.1:' + puerto)
    .withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] }
    })
    .build();
  await sesion.manage().window().setRect({ width: ancho || 1024, height: alto || 768, x: 0, y: 0 });
  return {
    sesion,
    async cerrar() {
      try { await sesion.quit(); } catch (e) { /* ya cerrada */ }
      await terminar(driver);
      await xvfb.cerrar();
    }
  };
}

/* El programa y un WebKit para todo un archivo de pruebas: se abren antes de la primera y se cierran tras la última. */
function conServidorYWebKit(ancho, alto) {
  const { before, after } = require('node:test');
  const { arrancarServidor } = require('./servidor');
  const e = { servidor: null, wk: null };
  before(async () => {
    e.servidor = await arrancarServidor();
    e.wk = await abrirWebKit(ancho, alto);
  });
  after(async () => {
    if (e.wk) await e.wk.cerrar();
    if (e.servidor) await e.servidor.cerrar();
  });
  return e;
}

module.exports = { abrirWebKit, conServidorYWebKit };
