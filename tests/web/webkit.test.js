'use strict';
// El panel en WebKit de verdad (el motor de Safari), contra el servidor real.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { widget, cambiarConfig } = require('../lib/panel');

let servidor;
let wk;
let carpeta;

before(async () => {
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-webkit-'));
  servidor = await arrancarServidor();
  wk = await abrirWebKit(1024, 768);
});

after(async () => {
  if (wk) await wk.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});


/* Carga la página y empieza a recoger los errores de guion que ocurran desde entonces. */
async function cargar() {
  const s = wk.sesion;
  await s.get(servidor.url);
  await esperar(() => s.executeScript('return typeof configActual !== "undefined" && configActual !== null && ' +
    'document.querySelectorAll("#rejilla > .widget").length > 0'), 10000, 'render');
  await s.executeScript('window.__errores = []; window.addEventListener("error", function (e) { window.__errores.push(String(e.message)); });');
}

describe('WebKit', () => {
  it('el panel de fábrica se pinta sin errores de guion y todo cabe en su widget', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = ''; });
    await cargar();
    const s = wk.sesion;
    await esperar(() => s.executeScript('return document.getElementById("conexion").classList.contains("ok")'), 10000, 'estado');
    // Un ciclo completo de sondeos (estado, ajustes) y un render y un ajuste forzados.
    await new Promise((r) => setTimeout(r, 8500));
    const r = await s.executeScript(`
      renderizar(); ajustarCajones(); dibujarGraficas();
      return {
        errores: window.__errores,
        widgets: document.querySelectorAll('#rejilla > .widget').length,
        reloj: document.querySelector('[data-reloj]').textContent,
        cpu: document.querySelector('[data-valor="cpu"]').textContent,
        desbordes: Array.prototype.map.call(document.querySelectorAll('#rejilla > .widget'), function (el) {
          return [el.getAttribute('data-id'), el.scrollHeight - el.clientHeight, el.scrollWidth - el.clientWidth, el.style.zoom];
        }).filter(function (d) { return (d[1] > 2 || d[2] > 2) && d[3] !== '0.32'; })
      };`);
    assert.deepEqual(r.errores, []);
    assert.equal(r.widgets, 12);
    assert.match(r.reloj, /^\d{1,2}:\d\d/);
    assert.match(r.cpu, /^\d+ %$/);
    assert.deepEqual(r.desbordes, []);
  });

  it('el ajuste encoge con zoom un widget que no cabe', async () => {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [
        widget('larga', 'texto', 0, 0, 3, 2, { opciones: { texto: 'Una nota\n'.repeat(6) } }),
        widget('corta', 'texto', 4, 0, 4, 3, { opciones: { texto: 'Hola' } }),
        // Barras gruesas y márgenes: medidas que en WebKit no encogen con el zoom si van en vmin.
        widget('gruesas', 'estado', 0, 5, 5, 3, { opciones: { estilo: 'degradadas', wifi: false } })
      ];
    });
    await cargar();
    const r = await wk.sesion.executeScript(`
      var l = document.querySelector('[data-id="larga"]'), c = document.querySelector('[data-id="corta"]');
      var g = document.querySelector('[data-id="gruesas"]');
      return { zoom: l.style.zoom, desborde: l.scrollHeight - l.clientHeight, corta: c.style.zoom, errores: window.__errores,
        gruesas: [parseFloat(g.style.zoom), g.scrollHeight - g.clientHeight] };`);
    const z = parseFloat(r.zoom);
    assert.ok(z < 1 && z >= 0.32, 'zoom ' + r.zoom);
    assert.ok(r.desborde <= 2, 'desborde ' + r.desborde);
    assert.equal(r.corta, '');
    assert.ok(r.gruesas[0] > 0.32 && r.gruesas[0] < 1 && r.gruesas[1] <= 2, 'degradadas: ' + r.gruesas);
    assert.deepEqual(r.errores, []);
  });

  it('pulsar un widget llega al servidor: arranca el programa y muestra el aviso', async (t) => {
    if ((await servidor.pedir('GET', '/api/accion')).estado !== 405) { t.skip('el servidor aún no tiene /api/accion'); return; }
    const marca = path.join(carpeta, 'webkit.txt');
    const guion = path.join(carpeta, 'webkit.sh');
    fs.writeFileSync(guion, '#!/bin/sh\necho webkit > "' + marca + '"\n', { mode: 0o755 });
    await cambiarConfig(servidor, (c) => {
      c.widgets = [widget('acceso-wk', 'acceso', 0, 0, 4, 3, { nombre: 'Desde WebKit', icono: 'W', tipo_acceso: 'programa', target: guion })];
    });
    await cargar();
    await wk.sesion.findElement(By.css('[data-id="acceso-wk"]')).click();
    await esperar(() => fs.existsSync(marca), 10000, 'el programa');
    assert.equal(fs.readFileSync(marca, 'utf8'), 'webkit\n');
    await esperar(() => wk.sesion.executeScript('var t = document.getElementById("toast"); return t.classList.contains("visible") && t.textContent;'),
      5000, 'aviso').then((texto) => assert.equal(texto, 'Abriendo Desde WebKit'));
  });
});
