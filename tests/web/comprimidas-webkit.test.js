'use strict';
// El panel y la configuración en WebKit (el motor de Safari) llegan comprimidos del programa real y funcionan igual,
// también al volver a cargarlos con lo que ya tenía guardado.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const { conServidorYWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { widget, cambiarConfig } = require('../lib/panel');

const e = conServidorYWebKit(1024, 768);

/* Bytes que llegaron y bytes ya inflados de la página y de la hoja de estilos, según el propio WebKit. */
const TAMANOS = `var n = performance.getEntriesByType('navigation')[0];
  var css = performance.getEntriesByType('resource').filter(function (e) { return /\\/temas\\.css$/.test(e.name); })[0];
  return { pagina: [n.encodedBodySize, n.decodedBodySize], css: css ? [css.encodedBodySize, css.decodedBodySize] : null,
    errores: window.__errores || [] };`;

function comprimida(par, que) {
  assert.ok(par && par[1] > 0 && par[0] * 2 < par[1], que + ' llegó sin comprimir: ' + JSON.stringify(par));
}

async function errores(s) {
  await s.executeScript('window.__errores = []; window.addEventListener("error", function (e) { window.__errores.push(String(e.message)); });');
}

it('WebKit: el panel llega comprimido, se dibuja, recibe el estado y responde a un toque; y otra vez al recargar', async () => {
  await cambiarConfig(e.servidor, (c) => {
    c.tema = 'cristal';
    c.widgets = [widget('est', 'estado', 0, 0, 8, 3), widget('reloj', 'reloj', 8, 0, 4, 3, { opciones: { formato24: true } }),
      widget('rec', 'recordatorios', 0, 3, 6, 4, { opciones: { texto: 'Regar las plantas' } })];
  });
  const s = e.wk.sesion;
  for (const vez of ['primera carga', 'recarga']) {
    if (vez === 'primera carga') await s.get(e.servidor.url); else await s.navigate().refresh();
    await esperar(() => s.executeScript('return typeof configActual !== "undefined" && configActual !== null && ' +
      'document.getElementById("conexion").classList.contains("ok")'), 10000, vez);
    await errores(s);
    const t = await s.executeScript(TAMANOS);
    if (vez === 'primera carga') {
      comprimida(t.pagina, 'el panel');
      comprimida(t.css, 'temas.css');
    }
    const r = await s.executeScript(`return { widgets: document.querySelectorAll('#rejilla > .widget').length,
      tema: document.body.getAttribute('data-tema'), cpu: document.querySelector('[data-valor="cpu"]').textContent,
      hora: document.querySelector('[data-reloj]').textContent,
      fondo: getComputedStyle(document.body).getPropertyValue('--fondo').trim() };`);
    assert.equal(r.widgets, 3, vez);
    assert.equal(r.tema, 'cristal', vez);
    assert.equal(r.fondo, '#7a3b2e', vez);
    assert.match(r.cpu, /^\d+ %$/, vez);
    assert.match(r.hora, /^\d\d:\d\d$/, vez);
    await s.findElement(By.css('[data-id="rec"] .recordatorio')).click();
    assert.equal(await s.executeScript('return document.querySelector("[data-id=rec] .recordatorio").classList.contains("hecho")'), true, vez);
    assert.deepEqual(await s.executeScript('return window.__errores'), [], vez);
  }
});

it('WebKit: la configuración llega comprimida, carga los ajustes y guarda un cambio', async () => {
  await cambiarConfig(e.servidor, (c) => { c.widgets = [widget('a', 'reloj', 0, 0, 4, 3)]; });
  const s = e.wk.sesion;
  await s.get(e.servidor.url + 'configurar');
  await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden && ' +
    'document.querySelectorAll("#minimapa > .mini").length === cfg.widgets.length'), 10000, 'contenido');
  await errores(s);
  const t = await s.executeScript(TAMANOS);
  // La hoja de estilos ya la trajo el panel: WebKit la toma de lo que guardó.
  comprimida(t.pagina, 'la configuración');
  const nombre = await s.findElement(By.css('#widget-0 [data-nombre]'));
  await nombre.clear();
  await nombre.sendKeys('Reloj de la cocina');
  await s.findElement(By.css('#btn-guardar')).click();
  const ruta = path.join(e.servidor.dir, 'config.json');
  await esperar(() => JSON.parse(fs.readFileSync(ruta, 'utf8')).widgets[0].nombre === 'Reloj de la cocina', 10000, 'guardado');
  assert.deepEqual(await s.executeScript('return window.__errores'), []);
});
