'use strict';
// La tarjeta general de la configuración: las casillas de la pantalla del iPad y de abrir al iniciar sesión.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { esperar } = require('../lib/esperar');
const { abrirConfigurar } = require('../lib/configurar');

let servidor;
let nav;

// Guardar "abrir al iniciar" escribe la entrada de autostart: en una carpeta de la prueba, nunca en la del usuario.
const xdg = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-xdg-'));

before(async () => {
  servidor = await arrancarServidor({ entorno: { XDG_CONFIG_HOME: xdg } });
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  fs.rmSync(xdg, { recursive: true, force: true });
});

const archivo = () => JSON.parse(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8'));

async function guardar(p) {
  const antes = archivo();
  await p.click('#btn-guardar');
  await esperar(() => JSON.stringify(archivo()) !== JSON.stringify(antes), 5000, 'config.json guardado');
  // La entrada de inicio se escribe después de config.json: la respuesta es la que dice que todo acabó.
  await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
}

describe('tarjeta general', () => {
  // `efecto(valor)`: lo que el valor guardado cambia fuera de config.json.
  const CASILLAS = [
    { id: 'g-pantalla', clave: 'mantener_pantalla', defecto: true, texto: 'Mantener encendida la pantalla del iPad',
      efecto: async (v) => assert.equal((await servidor.pedir('GET', '/api/panel')).json.mantener_pantalla, v) },
    { id: 'g-inicio', clave: 'abrir_al_iniciar', defecto: false,
      texto: 'Abrir ZUNEL Vizi al iniciar sesión en el PC (sin ventana, con un icono junto al reloj)',
      efecto: async (v) => assert.equal(fs.existsSync(path.join(xdg, 'autostart', 'zunel-vizi.desktop')), v) }
  ];
  for (const c of CASILLAS) {
    it('"' + c.texto + '": viene como de fábrica, se guarda con lo demás y se lee otra vez al abrir', async () => {
      const p = await abrirConfigurar(nav, servidor.url);
      const casilla = p.locator('#general #' + c.id);
      assert.equal(await casilla.isChecked(), c.defecto);
      assert.equal(await p.textContent('label:has(#' + c.id + ')'), c.texto);
      await casilla.setChecked(!c.defecto);
      assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');
      const resto = archivo();
      await guardar(p);
      const guardado = archivo();
      assert.equal(guardado[c.clave], !c.defecto);
      // La orientación vacía se guarda como "auto" desde su selector.
      for (const k of [c.clave, 'orientacion']) { delete guardado[k]; delete resto[k]; }
      assert.deepEqual(guardado, resto, 'lo demás se envía tal cual');
      await c.efecto(!c.defecto);
      await p.reload();
      await p.waitForFunction(() => !document.getElementById('contenido').hidden);
      assert.equal(await p.locator('#' + c.id).isChecked(), !c.defecto);
      await p.locator('#' + c.id).setChecked(c.defecto);
      await guardar(p);
      assert.equal(archivo()[c.clave], c.defecto);
      await c.efecto(c.defecto);
      assert.deepEqual(p.errores, []);
      await p.close();
    });
  }
  it('un registro sin las claves (un programa de antes) muestra las casillas como de fábrica y las envía así', async () => {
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
        delete cfg.abrir_al_iniciar;
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(cfg) });
      })
    });
    assert.equal(await p.locator('#g-pantalla').isChecked(), true);
    assert.equal(await p.locator('#g-inicio').isChecked(), false);
    await p.fill('#g-titulo', 'Sala');
    await p.click('#btn-guardar');
    await esperar(() => enviado, 5000, 'el guardado');
    assert.equal(enviado.mantener_pantalla, true);
    assert.equal(enviado.abrir_al_iniciar, false);
    assert.equal(enviado.titulo, 'Sala');
    await p.close();
  });
});
