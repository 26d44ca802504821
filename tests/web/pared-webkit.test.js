'use strict';
// En WebKit de verdad (el motor de Safari): el ajuste vuelve a crecer, los lienzos de las gráficas no piden más
// ancho que su widget aunque su mapa de bits mida el doble, y la medianoche.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { widget, ESTADO_CORTO, ESTADO_LARGO, WIDGETS_CAMBIANTES, sinCortes, cambiarConfig, GUION_ZOOMS } = require('../lib/panel');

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

/* Carga el panel y para sus sondeos de estado: la prueba pone el estado como lo haría una respuesta. */
async function cargar() {
  const s = wk.sesion;
  await s.get(servidor.url);
  await esperar(() => s.executeScript('return typeof configActual !== "undefined" && configActual !== null && ' +
    'document.querySelectorAll("#rejilla > .widget").length > 0 && datosEstado !== null && !canalEstado.enCurso'), 10000, 'render');
  await s.executeScript(`
    window.__errores = [];
    window.addEventListener('error', function (e) { window.__errores.push(String(e.message)); });
    canalEstado.enCurso = true;
    canalEstado.desde = Date.now() + 36e5;
    window.ponerEstado = function (d) {
      datosEstado = d;
      historialCPU.push(d.cpu); historialRAM.push(d.ram_pct);
      actualizarEstadoUI();
      ajustarCajones();
    };`);
}

const zooms = () => wk.sesion.executeScript(GUION_ZOOMS);

describe('WebKit a lo largo de días', () => {
  it('valores cortos, largos y cortos otra vez: cada widget vuelve a su zoom, sin cortes', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = WIDGETS_CAMBIANTES; c.orientacion = ''; c.tema = 'zunel'; c.acento = ''; });
    await cargar();
    const s = wk.sesion;
    await s.executeScript('ponerEstado(arguments[0]);', ESTADO_CORTO);
    const inicio = await zooms();
    sinCortes(inicio, 'cortos');
    for (let i = 0; i < 3; i++) await s.executeScript('ponerEstado(arguments[0]);', ESTADO_LARGO);
    const largos = await zooms();
    sinCortes(largos, 'largos');
    assert.ok(Object.keys(inicio).filter((id) => largos[id].zoom < inicio[id].zoom * 0.95).length >= 3, JSON.stringify(largos));
    for (let i = 0; i < 3; i++) await s.executeScript('ponerEstado(arguments[0]);', ESTADO_CORTO);
    const despues = await zooms();
    sinCortes(despues, 'cortos otra vez');
    for (const id of Object.keys(inicio)) {
      assert.ok(Math.abs(despues[id].zoom - inicio[id].zoom) <= inicio[id].zoom * 0.03,
        `${id}: ${inicio[id].zoom} al principio, ${largos[id].zoom} con largos, ${despues[id].zoom} al final`);
    }
    assert.deepEqual(await s.executeScript('return window.__errores;'), []);
  });

  it('el lienzo de una gráfica nunca pide más ancho que su widget', async () => {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [widget('g1', 'grafica', 0, 0, 4, 4), widget('g2', 'grafica', 4, 0, 8, 5, { opciones: { estilo: 'barras' } }),
        widget('g3', 'grafica', 12, 0, 4, 3, { opciones: { estilo: 'barras_finas' } })];
    });
    await cargar();
    await wk.sesion.executeScript('ponerEstado(arguments[0]);', ESTADO_CORTO);
    const r = await wk.sesion.executeScript(`return Array.prototype.map.call(document.querySelectorAll('#rejilla > .widget'), function (w) {
      var cv = w.querySelector('canvas');
      return { id: w.getAttribute('data-id'), zoom: parseFloat(w.style.zoom) || 1, mapa: cv.width, css: cv.getBoundingClientRect().width,
        ancho: w.clientWidth, contenido: w.scrollWidth };
    });`);
    for (const g of r) {
      assert.ok(g.mapa > g.css * 1.5, 'el mapa de bits es el doble: ' + JSON.stringify(g));
      assert.equal(g.zoom, 1, JSON.stringify(g));
      assert.ok(g.contenido <= g.ancho, JSON.stringify(g));
    }
  });

  it('a medianoche el calendario y el de "cristal" pasan al día nuevo', async () => {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [widget('cal', 'calendario', 0, 0, 5, 6),
        widget('cristal', 'escena', 5, 0, 11, 11, { forma: 'sin_fondo', opciones: { estilo: 'cristal' } })];
    });
    await cargar();
    const s = wk.sesion;
    // El reloj de la página dos segundos antes de la medianoche de fin de año, y en marcha.
    await s.executeScript(`
      var Real = Date, base = new Real(2025, 11, 31, 23, 59, 58).getTime(), desde = Real.now();
      function Falsa() {
        if (arguments.length === 0) { return new Real(base + Real.now() - desde); }
        return new (Function.prototype.bind.apply(Real, [null].concat(Array.prototype.slice.call(arguments))))();
      }
      Falsa.now = function () { return base + Real.now() - desde; };
      Falsa.prototype = Real.prototype;
      window.Date = Falsa;
      actualizarRelojes();`);
    const leer = () => s.executeScript(`
      function cal(sel) {
        var c = document.querySelector(sel), hoy = c.querySelectorAll('.cal-dia.hoy');
        return [c.querySelector('.cal-mes').textContent, hoy.length === 1 ? hoy[0].textContent : hoy.length + ' marcas'];
      }
      return [cal('[data-id="cal"]'), cal('.e2-calendario')];`);
    assert.deepEqual(await leer(), [['Diciembre 2025', '31'], ['DICIEMBRE', '31']]);
    await esperar(async () => JSON.stringify(await leer()) === JSON.stringify([['Enero 2026', '1'], ['ENERO', '1']]), 6000, 'día nuevo');
    sinCortes(await zooms(), 'tras medianoche');
    assert.deepEqual(await s.executeScript('return window.__errores;'), []);
  });
});
