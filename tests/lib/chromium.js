'use strict';
// Chromium de Debian manejado por playwright-core; nunca se descarga un navegador.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { arrancarServidor } = require('./servidor');

const ARGUMENTOS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'
];

/**
 * ejecutable: otra ruta (p. ej. un envoltorio que entra en el espacio de red de la tableta).
 * op.args: argumentos de más; op.perfil: una carpeta de perfil que sobrevive al cierre (el mismo navegador reabierto).
 */
async function abrirChromium(ejecutable, op) {
  const o = op || {};
  const perfil = o.perfil || fs.mkdtempSync(path.join(os.tmpdir(), 'zv-chromium-'));
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: ejecutable || '/usr/bin/chromium',
    headless: true,
    args: ARGUMENTOS.concat(o.args || []),
    viewport: { width: 1024, height: 768 },
    timezoneId: 'UTC',
    locale: 'es-ES'
  });
  return {
    contexto,
    async pagina(ancho, alto) {
      const p = await contexto.newPage();
      await p.setViewportSize({ width: ancho || 1024, height: alto || 768 });
      const errores = [];
      p.on('pageerror', (e) => errores.push(String(e)));
      p.errores = errores;
      return p;
    },
    async cerrar() {
      await contexto.close();
      if (!o.perfil) fs.rmSync(perfil, { recursive: true, force: true });
    }
  };
}

/* El programa y un Chromium para todo un archivo de pruebas: se abren antes de la primera y se cierran tras la última. */
function conServidorYChromium(opciones) {
  const { before, after } = require('node:test');
  const e = { servidor: null, nav: null };
  before(async () => {
    e.servidor = await arrancarServidor(opciones);
    e.nav = await abrirChromium();
  });
  after(async () => {
    if (e.nav) await e.nav.cerrar();
    if (e.servidor) await e.servidor.cerrar();
  });
  return e;
}

module.exports = { abrirChromium, conServidorYChromium, ARGUMENTOS };
