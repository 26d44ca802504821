'use strict';
// La tarjeta general de la configuración: la casilla "Mantener encendida la pantalla del iPad".
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { esperar } = require('../lib/esperar');
const { abrirConfigurar } = require('../lib/configurar');

let servidor;
let nav;

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

const archivo = () => JSON.parse(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8'));

async function guardar(p) {
  const antes = archivo();
  await p.click('#btn-guardar');
  await esperar(() => JSON.stringify(archivo()) !== JSON.stringify(antes), 5000, 'config.json guardado');
}

describe('tarjeta general', () => {
  it('la casilla de la pantalla viene marcada, se guarda con lo demás y se lee otra vez al abrir', async () => {
    const p = await abrirConfigurar(nav, servidor.url);
    const casilla = p.locator('#general #g-pantalla');
    assert.equal(await casilla.isChecked(), true);
    assert.equal(await p.textContent('label:has(#g-pantalla)'), 'Mantener encendida la pantalla del iPad');
    await casilla.uncheck();
    assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');
    const resto = archivo();
    await guardar(p);
    const guardado = archivo();
    assert.equal(guardado.mantener_pantalla, false);
    // La orientación vacía se guarda como "auto" desde su selector.
    for (const k of ['mantener_pantalla', 'orientacion']) { delete guardado[k]; delete resto[k]; }
    assert.deepEqual(guardado, resto, 'lo demás se envía tal cual');
    assert.equal((await servidor.pedir('GET', '/api/panel')).json.mantener_pantalla, false);
    await p.reload();
    await p.waitForFunction(() => !document.getElementById('contenido').hidden);
    assert.equal(await p.locator('#g-pantalla').isChecked(), false);
    await p.locator('#g-pantalla').check();
    await guardar(p);
    assert.equal(archivo().mantener_pantalla, true);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('un registro sin la clave (un programa de antes) muestra la casilla marcada y la envía así', async () => {
    let enviado = null;
    const p = await abrirConfigurar(nav, servidor.url, {
      antes: (pg) => pg.route('**/api/config', async (route) => {
        const r = route.request();
        if (r.method() === 'POST') {
          enviado = JSON.parse(r.postData());
          return route.continue();
        }
        const cfg = (await servidor.pedir('GET', '/api/config')).json;
        delete cfg.mantener_pantalla;
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(cfg) });
      })
    });
    assert.equal(await p.locator('#g-pantalla').isChecked(), true);
    await p.fill('#g-titulo', 'Sala');
    await p.click('#btn-guardar');
    await esperar(() => enviado, 5000, 'el guardado');
    assert.equal(enviado.mantener_pantalla, true);
    assert.equal(enviado.titulo, 'Sala');
    await p.close();
  });
});
