'use strict';
// La página de configuración en WebKit de verdad (el motor de Safari), contra el programa real.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By, Origin } = require('selenium-webdriver');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { widget, cambiarConfig } = require('../lib/panel');

let servidor;
let wk;

before(async () => {
  servidor = await arrancarServidor();
  wk = await abrirWebKit(1024, 768);
});

after(async () => {
  if (wk) await wk.cerrar();
  if (servidor) await servidor.cerrar();
});

async function cargar() {
  const s = wk.sesion;
  await s.get(servidor.url + 'configurar');
  await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden && ' +
    'document.querySelectorAll("#minimapa > .mini").length === cfg.widgets.length'), 10000, 'contenido');
  await s.executeScript('window.__errores = []; window.addEventListener("error", function (e) { window.__errores.push(String(e.message)); });');
}

it('WebKit: se dibuja sin errores, arrastra con el mouse, edita y guarda', async () => {
  await cambiarConfig(servidor, (c) => {
    c.widgets = [widget('a', 'reloj', 0, 0, 4, 3), widget('b', 'acceso', 4, 0, 3, 2, { args: ['-x'], opciones: { futura: 1 } })];
  });
  await cargar();
  const s = wk.sesion;
  const r = await s.executeScript(`return {
    error: document.getElementById('error-zona').hidden, skins: document.querySelectorAll('#skins .skin').length,
    tarjetas: document.querySelectorAll('#widgets .tarjeta-widget').length, fondo: getComputedStyle(document.body).getPropertyValue('--fondo').trim() };`);
  assert.deepEqual(r, { error: true, skins: 13, tarjetas: 2, fondo: '#14161d' });

  // Arrastre de "a" dos celdas a la derecha: "b" se aparta.
  const caja = await s.findElement(By.css('#minimapa .mini'));
  await s.executeScript('arguments[0].scrollIntoView({ block: "center" });', caja);
  const celda = await s.executeScript('var m = document.getElementById("minimapa"); return m.clientWidth / 16;');
  await s.actions().move({ origin: caja, x: 0, y: -10 }).press()
    .move({ origin: Origin.POINTER, x: Math.round(celda), y: 0 })
    .move({ origin: Origin.POINTER, x: Math.round(celda), y: 0 }).release().perform();
  assert.deepEqual(await s.executeScript('return cfg.widgets.map(function (w) { return [w.x, w.y, w.w, w.h]; });'), [[2, 0, 4, 3], [6, 0, 3, 2]]);

  const nombre = await s.findElement(By.css('#widget-1 [data-nombre]'));
  await nombre.clear();
  await nombre.sendKeys('Desde Safari');
  await s.findElement(By.css('#btn-guardar')).click();
  await esperar(() => s.executeScript('return document.getElementById("estado-guardar").textContent === "Guardado"'), 10000, 'guardado');
  const g = JSON.parse(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8'));
  assert.deepEqual(g.widgets[1], widget('b', 'acceso', 6, 0, 3, 2, { nombre: 'Desde Safari', args: ['-x'], opciones: { futura: 1 } }));
  assert.deepEqual(await s.executeScript('return window.__errores;'), []);
});

it('WebKit a lo ancho de un teléfono: nada se sale por el lado', async () => {
  await wk.sesion.manage().window().setRect({ width: 390, height: 844 });
  await cambiarConfig(servidor, (c) => { c.widgets = []; });
  await cargar();
  const r = await wk.sesion.executeScript('return [document.documentElement.scrollWidth, window.innerWidth, window.__errores];');
  // MiniBrowser no baja de unos 450 px; basta con que mande el diseño de teléfono (menos de 640).
  assert.ok(r[1] < 640, 'ventana de ' + r[1] + ' px');
  assert.equal(r[0], r[1]);
  assert.deepEqual(r[2], []);
});
