'use strict';
// Las nueve escenas en WebKit de verdad: cajas, geometría, marcas de la vista de escena y que el zoom encoja lo medido en vmin.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { urlVistaEscena } = require('../lib/panel');

const CUENTAS = { gaming: 12, hud: 14, claro: 9, azul: 10, verde: 9, violeta: 11, naranja: 12, casa: 21, cristal: 4 };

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

async function abrir(parametros) {
  const s = wk.sesion;
  await s.get(urlVistaEscena(servidor.url, parametros));
  await esperar(() => s.executeScript('return !!document.querySelector("#rejilla .escena") && datosEstado !== null'), 10000, 'escena');
  await s.executeScript('window.__errores = []; window.addEventListener("error", function (e) { window.__errores.push(String(e.message)); });');
}

/* Tras unos ciclos de sondeo (ajuste y gráficas): cajas, números, cajas que aún desbordan sin haber llegado al
   zoom mínimo, y errores. Las marcas sobresalen a propósito: se miden sin ellas, como hace el ajuste.
   WebKit da el rectángulo de una caja con zoom a otra escala: la geometría se lee del estilo. */
const LEER = `
  for (var i = 0; i < 4; i++) { ajustarCajones(); dibujarGraficas(); }
  var marcas = document.querySelectorAll('.caja-eliminar, .caja-tirador').length;
  document.getElementById('rejilla').classList.add('midiendo');
  var esc = document.querySelector('#rejilla .escena');
  var r = esc.getBoundingClientRect();
  var cajas = Array.prototype.slice.call(esc.children);
  return {
    numeros: cajas.map(function (c) { return c.getAttribute('data-caja'); }),
    marcas: marcas,
    desbordes: cajas.map(function (c) {
      return [c.getAttribute('data-caja'), c.scrollHeight - c.clientHeight, c.scrollWidth - c.clientWidth, parseFloat(c.style.zoom) || 1];
    }).filter(function (d) { return (d[1] > 2 || d[2] > 2) && d[3] > 0.321; }),
    caja0: [cajas[0].style.left, cajas[0].style.top, cajas[0].style.width, cajas[0].style.height],
    caja1: (function () { var b = cajas[1].getBoundingClientRect(); return [(b.left - r.left) * 100 / r.width, (b.top - r.top) * 100 / r.height, cajas[1].style.zoom]; })(),
    errores: window.__errores,
    fin: document.getElementById('rejilla').classList.remove('midiendo')
  };`;

describe('escenas en WebKit', () => {
  for (const estilo of Object.keys(CUENTAS)) {
    it(`"${estilo}": ${CUENTAS[estilo]} cajas numeradas con sus marcas, y nada queda cortado tras el ajuste`, async () => {
      await abrir({ estilo, extras: [{ id: 'extra-1', tipo: 'estado', nombre: 'Añadida', l: 40, t: 40, w: 20, h: 12 }] });
      const r = await wk.sesion.executeScript(LEER);
      const n = CUENTAS[estilo] + 1;
      assert.deepEqual(r.numeros, Array.from({ length: n }, (_, k) => String(k)));
      assert.equal(r.marcas, 2 * n);
      assert.deepEqual(r.desbordes, []);
      assert.deepEqual(r.errores, []);
    });
  }

  it('en vertical la caja guardada 1, 2, 27,5, 17 ocupa 2, 1, 17, 27,5 y todo cabe', async () => {
    await wk.sesion.manage().window().setRect({ width: 768, height: 1024, x: 0, y: 0 });
    try {
      for (const estilo of ['gaming', 'casa']) {
        await abrir({ estilo, orientacion: 'vertical', cajas: { 0: { l: 1, t: 2, w: 27.5, h: 17 } } });
        const r = await wk.sesion.executeScript(LEER);
        assert.deepEqual(r.caja0, ['2%', '1%', '17%', '27.5%'], estilo);
        assert.deepEqual(r.desbordes, [], estilo);
        assert.deepEqual(r.errores, [], estilo);
      }
    } finally {
      await wk.sesion.manage().window().setRect({ width: 1024, height: 768, x: 0, y: 0 });
    }
  });
});
