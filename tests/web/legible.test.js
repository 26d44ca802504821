'use strict';
// El panel legible por todos: contraste de cada texto con lo que tiene detrás en cada piel y escena, y texto que cabe en su caja.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { conServidorYChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, responder, CLIMA } = require('../lib/panel');
const { medirContraste, bajos } = require('../lib/contraste');
const { ESTILOS_ESCENA, TEMA_ESCENA } = require('../../web/panel/reglas-escena');

const PIELES = ['zunel', 'claro', 'azul', 'gaming', 'hud', 'verde', 'violeta', 'grafito', 'colores', 'cristal', 'negro', 'didoraziz', 'naranja'];

const e = conServidorYChromium();

/* Una escena a toda la rejilla con su piel, como la ponen las plantillas. */
function ponerEscena(estilo) {
  return cambiarConfig(e.servidor, (c) => {
    c.tema = TEMA_ESCENA[estilo];
    c.widgets = [widget('esc', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: { estilo } })];
  });
}

/* El calendario cambia de alto con el mes, y con él lo que cada letra tiene detrás: uno de cinco semanas y uno de seis. */
const FECHAS = { 'marzo de 2026': '2026-03-10T10:24:36Z', 'enero de 2027': '2027-01-01T19:18:00Z' };

describe('contraste: 4,5 a 1, o 3 a 1 el texto grande, contra los píxeles de detrás', () => {
  it('cada piel con el panel de fábrica y cada escena, en un mes de cinco semanas y en uno de seis', async () => {
    const fallos = [];
    const casos = PIELES.map((piel) => ['piel ' + piel, () => cambiarConfig(e.servidor, (c) => { c.tema = piel; delete c.widgets; })])
      .concat(ESTILOS_ESCENA.map((e) => ['escena ' + e, () => ponerEscena(e)]));
    for (const [nombre, preparar] of casos) {
      await preparar();
      for (const [mes, fecha] of Object.entries(FECHAS)) {
        const p = await abrirPanel(e.nav, e.servidor.url, {
          antes: async (pg) => {
            await pg.clock.setFixedTime(new Date(fecha));
            await responder(pg, '/api/clima', { cuerpo: CLIMA });
          }
        });
        const medidas = await medirContraste(p);
        assert.ok(medidas.length >= 20, nombre + ', ' + mes + ': se midieron ' + medidas.length + ' textos');
        fallos.push(...bajos(medidas).map((b) => nombre + ', ' + mes + ': ' + b));
        await p.close();
      }
    }
    assert.deepEqual(fallos, []);
  });

  it('la medida ve el texto claro sobre un fondo claro, y la sombra que lo arregla', async () => {
    const p = await e.nav.pagina(400, 200);
    const caja = (sombra) => p.setContent('<body style="margin:0;background:#f9c784;font:16px sans-serif">' +
      '<p style="color:#fff;text-shadow:' + sombra + '">Texto de prueba legible</p><p style="color:#222">Texto oscuro</p></body>');
    await caja('none');
    const sin = await medirContraste(p);
    assert.deepEqual(sin.map((m) => m.razon < 4.5), [true, false], JSON.stringify(sin));
    await caja('0 0 1px #2a0c1e, 0 0 1px #2a0c1e, 0 0 2px #2a0c1e, 0 0 2px #2a0c1e');
    const con = await medirContraste(p);
    assert.ok(con[0].razon >= 4.5, JSON.stringify(con));
    await p.close();
  });
});

/* Los textos que se salen de su caja (un cuadro o una caja de escena) más de 2 px por cualquier lado. */
function textosFuera(p) {
  return p.evaluate(() => objetivosAjuste().flatMap((caja) => {
    const b = caja.getBoundingClientRect();
    const res = [];
    const andador = document.createTreeWalker(caja, NodeFilter.SHOW_TEXT);
    for (let n = andador.nextNode(); n; n = andador.nextNode()) {
      if (!n.nodeValue.trim() || n.parentElement.closest('.caja-eliminar, .caja-tirador')) continue;
      const r = document.createRange();
      r.selectNodeContents(n);
      for (const t of r.getClientRects()) {
        if (t.width && (t.left < b.left - 2 || t.right > b.right + 2 || t.top < b.top - 2 || t.bottom > b.bottom + 2)) {
          res.push((caja.getAttribute('data-caja') || caja.getAttribute('data-id')) + ' «' + n.nodeValue.trim() + '»');
        }
      }
    }
    return res;
  }));
}

describe('el texto cabe en su caja', () => {
  it('cada escena en horizontal y en vertical, sin clima y sin el PC', async () => {
    const fallos = [];
    for (const estilo of ESTILOS_ESCENA) {
      await ponerEscena(estilo);
      const p = await abrirPanel(e.nav, e.servidor.url, {
        antes: async (pg) => {
          await pg.route('**/api/clima', (r) => r.fulfill({ status: 502, contentType: 'application/json', body: '{"error":"sin_clima"}' }));
          await pg.route('**/api/estado', (r) => r.abort('connectionrefused'));
        }
      });
      await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'Sin conexión' &&
        Array.from(document.querySelectorAll('[data-clima-desc]')).every((e) => e.textContent === 'Clima no disponible'));
      for (const [ancho, alto] of [[1024, 768], [768, 1024]]) {
        await p.setViewportSize({ width: ancho, height: alto });
        await p.waitForTimeout(1500);
        fallos.push(...(await textosFuera(p)).map((f) => estilo + ' ' + ancho + 'x' + alto + ': ' + f));
      }
      assert.deepEqual(p.errores, []);
      await p.close();
    }
    assert.deepEqual(fallos, []);
  });
});
