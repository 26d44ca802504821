'use strict';
// Ajuste de los widgets a lo largo de días (valores que se alargan y se acortan) y todo lo hecho con la fecha a
// medianoche, con el reloj del navegador y la red en manos de la prueba.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const {
  widget, ESTADO_CORTO, ESTADO_LARGO, WIDGETS_CAMBIANTES, sinCortes, cambiarConfig, abrirPanel, responder, estadoControlado, zooms
} = require('../lib/panel');

let servidor;
let nav;

const CORTOS = ESTADO_CORTO;
const LARGOS = ESTADO_LARGO;
const WIDGETS = WIDGETS_CAMBIANTES;

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

/* El panel con el estado en manos de la prueba y sin clima. */
async function panel(antes) {
  let estado;
  const p = await abrirPanel(nav, servidor.url, {
    antes: async (pg) => {
      if (antes) await antes(pg);
      estado = await estadoControlado(pg, CORTOS);
      await responder(pg, '/api/clima', { estado: 502, cuerpo: { error: 'sin_clima' } });
    }
  });
  await p.waitForFunction(() => datosEstado !== null);
  p.estado = estado;
  return p;
}

/* Un sondeo de estado completo, como los del temporizador. */
async function sondeo(p, cuerpo) {
  p.estado.cuerpo = cuerpo;
  const antes = await p.evaluate(() => canalEstado.aplicado);
  await p.evaluate(() => cargarEstado());
  await p.waitForFunction((n) => canalEstado.aplicado > n && !canalEstado.enCurso, antes);
}

describe('ajuste a lo largo de días', () => {
  it('valores cortos, largos un rato y cortos otra vez: cada widget vuelve a su zoom, como en un render nuevo', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = WIDGETS; c.orientacion = ''; c.tema = 'zunel'; c.acento = ''; });
    const p = await panel();
    await sondeo(p, CORTOS);
    const inicio = await zooms(p);
    sinCortes(inicio, 'cortos');
    for (let i = 0; i < 5; i++) await sondeo(p, LARGOS);
    const largos = await zooms(p);
    sinCortes(largos, 'largos');
    const encogidos = Object.keys(inicio).filter((id) => largos[id].zoom < inicio[id].zoom * 0.95);
    assert.ok(encogidos.length >= 3, 'los valores largos tienen que hacer encoger algo: ' + JSON.stringify(largos));
    // Varias respuestas iguales seguidas no siguen encogiendo.
    await sondeo(p, LARGOS);
    assert.deepEqual(await zooms(p), largos);
    for (let i = 0; i < 3; i++) await sondeo(p, CORTOS);
    const despues = await zooms(p);
    sinCortes(despues, 'cortos otra vez');
    await p.evaluate(() => renderizar());
    const nuevo = await zooms(p);
    for (const id of Object.keys(inicio)) {
      assert.ok(Math.abs(despues[id].zoom - inicio[id].zoom) <= inicio[id].zoom * 0.03,
        `${id}: ${inicio[id].zoom} al principio, ${largos[id].zoom} con largos, ${despues[id].zoom} al final`);
      assert.ok(Math.abs(despues[id].zoom - nuevo[id].zoom) <= nuevo[id].zoom * 0.03, `${id}: render nuevo ${nuevo[id].zoom}`);
    }
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('el lienzo de una gráfica nunca pide más ancho que el de su widget', async () => {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [widget('g1', 'grafica', 0, 0, 4, 4), widget('g2', 'grafica', 4, 0, 8, 5, { opciones: { estilo: 'barras' } }),
        widget('g3', 'grafica', 12, 0, 4, 3, { opciones: { estilo: 'barras_finas' } })];
    });
    const p = await panel();
    await sondeo(p, CORTOS);
    const r = await p.evaluate(() => Array.from(document.querySelectorAll('#rejilla > .widget')).map((w) => {
      const cv = w.querySelector('canvas');
      return { id: w.getAttribute('data-id'), zoom: parseFloat(w.style.zoom) || 1, mapa: cv.width, css: cv.getBoundingClientRect().width,
        ancho: w.clientWidth, contenido: w.scrollWidth };
    }));
    for (const g of r) {
      assert.ok(g.mapa > g.css * 1.5, 'el mapa de bits es el doble: ' + JSON.stringify(g));
      assert.equal(g.zoom, 1, JSON.stringify(g));
      assert.ok(g.contenido <= g.ancho, JSON.stringify(g));
    }
    await p.close();
  });
});

describe('medianoche', () => {
  const CRISTAL = widget('cristal', 'escena', 5, 0, 11, 11, { forma: 'sin_fondo', opciones: { estilo: 'cristal' } });
  const casos = [
    ['2025-03-09T23:58:00Z', ['Marzo 2025', '9'], ['MARZO', '9'], ['Marzo 2025', '10'], ['MARZO', '10'], 'lunes 10 de marzo'],
    ['2025-12-31T23:58:00Z', ['Diciembre 2025', '31'], ['DICIEMBRE', '31'], ['Enero 2026', '1'], ['ENERO', '1'], 'jueves 1 de enero']
  ];
  for (const [hora, antesCal, antesCristal, despuesCal, despuesCristal, fecha] of casos) {
    it(`de las 23:58 a las 00:02 del ${hora.slice(0, 10)} el calendario y el de "cristal" pasan al día nuevo`, async () => {
      await cambiarConfig(servidor, (c) => {
        c.widgets = [widget('cal', 'calendario', 0, 0, 5, 6), widget('hc', 'hora_clima', 0, 6, 5, 5), CRISTAL];
      });
      const p = await panel((pg) => pg.clock.install({ time: new Date(hora) }));
      const leer = () => p.evaluate(() => {
        const cal = (sel) => {
          const c = document.querySelector(sel);
          const hoy = c.querySelectorAll('.cal-dia.hoy');
          return [c.querySelector('.cal-mes').textContent, hoy.length === 1 ? hoy[0].textContent : hoy.length + ' marcas'];
        };
        return { cal: cal('[data-id="cal"]'), cristal: cal('.e2-calendario'), fecha: document.querySelector('[data-id="hc"] [data-fecha]').textContent };
      });
      const antes = await leer();
      assert.deepEqual([antes.cal, antes.cristal], [antesCal, antesCristal]);
      const nodos = await p.evaluate(() => document.querySelectorAll('#rejilla *').length);
      await p.clock.runFor(4 * 60 * 1000);
      const despues = await leer();
      assert.deepEqual([despues.cal, despues.cristal], [despuesCal, despuesCristal]);
      assert.equal(despues.fecha, fecha);
      // Solo se rehízo el calendario; el resto del panel es el mismo.
      const cambio = (await p.evaluate(() => document.querySelectorAll('#rejilla *').length)) - nodos;
      assert.ok(Math.abs(cambio) <= 14, 'nodos de más o de menos: ' + cambio);
      sinCortes(await zooms(p), 'tras medianoche');
      assert.deepEqual(p.errores, []);
      await p.close();
    });
  }
});
