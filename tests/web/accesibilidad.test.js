'use strict';
// Las dos páginas ante axe-core y la configuración usada solo con el teclado, en Chromium contra el programa real.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { AxeBuilder } = require('@axe-core/playwright');
const { conServidorYChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, responder, CLIMA } = require('../lib/panel');
const { abrirConfigurar, abrirEditor, esperarMarco, cfgPagina } = require('../lib/configurar');
const { simularTabletas } = require('../lib/tabletas');
const { ESTILOS_ESCENA, TEMA_ESCENA } = require('../../web/panel/reglas-escena');

const e = conServidorYChromium();

/* Las reglas de axe que fallan, con los nodos de cada una; `permitidas` son las que se aceptan en ese escenario. */
async function fallosAxe(p, permitidas) {
  const r = await new AxeBuilder({ page: p }).analyze();
  return r.violations.filter((v) => !(permitidas || []).includes(v.id))
    .map((v) => v.id + ' (' + v.impact + '): ' + v.nodes.map((n) => n.target.join(' ')).join(' | '));
}

const FIJOS = [widget('r', 'reloj', 0, 0, 4, 3), widget('c', 'clima', 4, 0, 4, 3),
  widget('esc', 'escena', 8, 0, 8, 8, { opciones: { estilo: 'gaming' } })];

async function panel(ancho, alto) {
  return abrirPanel(e.nav, e.servidor.url, { ancho, alto, antes: (p) => responder(p, '/api/clima', { cuerpo: CLIMA }) });
}

describe('axe-core sin hallazgos', () => {
  // El panel de la pared no se amplía a propósito: "meta-viewport" es lo único que se le permite.
  const SOLO_VIEWPORT = ['meta-viewport'];

  it('panel de fábrica en horizontal y en vertical, y la pantalla del PIN', async () => {
    await cambiarConfig(e.servidor, (c) => { delete c.widgets; c.tema = 'zunel'; });
    for (const [ancho, alto] of [[1024, 768], [768, 1024]]) {
      const p = await panel(ancho, alto);
      assert.deepEqual(await fallosAxe(p, SOLO_VIEWPORT), [], ancho + 'x' + alto);
      assert.deepEqual(p.errores, []);
      await p.close();
    }
    const p = await e.nav.pagina(1024, 768);
    await p.route('**/api/**', (r) => r.fulfill({ status: 401, contentType: 'application/json', body: '{"error":"sin_autorizar"}' }));
    await p.goto(e.servidor.url);
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'));
    assert.deepEqual(await fallosAxe(p, SOLO_VIEWPORT), [], 'PIN');
    // Un diálogo modal: tiene el foco y el tabulador da la vuelta por sus teclas sin pasar a los botones de detrás.
    const dentro = () => p.evaluate(() => document.getElementById('pin-overlay').contains(document.activeElement) &&
      (document.activeElement.id || document.activeElement.textContent));
    assert.equal(await dentro(), 'pin-overlay');
    const vistos = [];
    for (let i = 0; i < 13; i++) {
      await p.keyboard.press(i % 5 === 4 ? 'Shift+Tab' : 'Tab');
      vistos.push(await dentro());
    }
    assert.ok(vistos.every(Boolean), 'el foco salió del PIN: ' + JSON.stringify(vistos));
    await p.close();
  });

  it('cada estilo de escena a toda la rejilla, con su piel', async () => {
    for (const estilo of ESTILOS_ESCENA) {
      await cambiarConfig(e.servidor, (c) => {
        c.tema = TEMA_ESCENA[estilo];
        c.widgets = [widget('esc', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: { estilo } })];
      });
      const p = await panel(1024, 768);
      assert.deepEqual(await fallosAxe(p, SOLO_VIEWPORT), [], estilo);
      assert.deepEqual(p.errores, []);
      await p.close();
    }
  });

  it('configuración en el escritorio y en un teléfono, con tabletas y con el editor de escenas abierto', async () => {
    await cambiarConfig(e.servidor, (c) => { c.widgets = FIJOS; });
    const sim = simularTabletas();
    for (const [ancho, alto] of [[1280, 800], [390, 844]]) {
      const p = await abrirConfigurar(e.nav, e.servidor.url, { ancho, alto, antes: sim.instalar });
      await p.waitForSelector('#tabletas-lista li');
      assert.deepEqual(await fallosAxe(p), [], ancho + 'x' + alto);
      if (ancho > 1000) {
        await abrirEditor(p, 2);
        assert.deepEqual(await fallosAxe(p), [], 'editor abierto');
      }
      assert.deepEqual(p.errores, []);
      await p.close();
    }
  });
});

/* Quién tiene el foco, dicho corto: la tarjeta y el control, o lo que haya dentro del marco del editor. */
function foco(p) {
  return p.evaluate(() => {
    let a = document.activeElement;
    if (a && a.tagName === 'IFRAME') {
      const d = a.contentDocument.activeElement;
      return 'marco ' + (d.getAttribute('data-caja') !== null ? 'caja ' + d.getAttribute('data-caja') : d.tagName);
    }
    if (!a || a === document.body) return 'página';
    const tarjeta = a.closest('.tarjeta-widget, .mini, #skins, #agregar');
    const nombre = a.id || ['data-nombre', 'data-duplicar', 'data-eliminar', 'data-visible', 'data-escena-editar', 'data-skin', 'data-agregar']
      .filter((k) => a.hasAttribute(k)).map((k) => k + (a.getAttribute(k) ? '=' + a.getAttribute(k) : ''))[0] ||
      (a.hasAttribute('data-paso') ? 'paso ' + a.getAttribute('data-paso') + a.getAttribute('data-delta') : a.className);
    if (a.classList.contains('mini')) return 'mini ' + Array.prototype.indexOf.call(a.parentNode.children, a);
    return (tarjeta && tarjeta.id ? tarjeta.id + ' ' : '') + nombre;
  });
}

/* Tabulador (o Mayúsculas y tabulador) hasta el control que casa con el selector: si no se llega en 400 pasos, no se
   alcanza con el teclado. */
async function tabHasta(p, selector, atras) {
  for (let i = 0; i < 400; i++) {
    const hecho = await p.evaluate((s) => {
      const a = document.activeElement;
      // Dentro del marco solo vale una caja: el foco en el marco mismo aún no es una caja.
      if (a && a.tagName === 'IFRAME') return s === 'iframe' && a.contentDocument.activeElement.hasAttribute('data-caja');
      return !!a && a.matches(s);
    }, selector);
    if (hecho) return;
    await p.keyboard.press(atras ? 'Shift+Tab' : 'Tab');
  }
  assert.fail('no se llega con el tabulador a ' + selector);
}

describe('la configuración solo con el teclado', () => {
  it('cada tarea deja el foco donde sigue el usuario', async () => {
    await cambiarConfig(e.servidor, (c) => { c.widgets = FIJOS; c.tema = 'zunel'; });
    const p = await abrirConfigurar(e.nav, e.servidor.url, { ancho: 1280, alto: 800 });
    const g = () => cfgPagina(p).then((c) => c.widgets.map((w) => [w.id, w.x, w.y, w.w, w.h, w.visible]));
    const arriba = () => p.evaluate(() => window.pageYOffset);
    // [tarea, control de partida, adelante o atrás, teclas, foco esperado, comprobación tras las teclas]
    const TAREAS = [
      ['elegir una skin', '[data-skin="azul"]', false, ['Enter'], 'skins data-skin=azul',
        async () => assert.equal(await p.getAttribute('body', 'data-tema'), 'azul')],
      ['mover un cuadro en la vista previa', '#minimapa .mini', false, ['ArrowRight', 'ArrowDown'], 'mini 0',
        async () => {
          assert.deepEqual((await g())[0], ['r', 1, 1, 4, 3, true]);
          assert.equal(await p.textContent('#minimapa-aviso'), 'r: columna 2, fila 2, 4 por 3 celdas');
        }],
      ['agrandarlo con Mayúsculas: el de al lado se aparta', '#minimapa .mini', false, ['Shift+ArrowRight'], 'mini 0',
        async () => assert.deepEqual((await g()).slice(0, 2), [['r', 1, 1, 5, 3, true], ['c', 6, 0, 4, 3, true]])],
      ['Intro lleva a su tarjeta', '#minimapa .mini', false, ['Enter'], 'widget-0 data-nombre', null],
      ['− y + tres veces seguidas sin que la página se mueva', '#widget-0 [data-paso="y"][data-delta="1"]', false, ['Enter', 'Enter', 'Enter'],
        'widget-0 paso y1', async (antes) => {
          assert.deepEqual((await g())[0], ['r', 1, 4, 5, 3, true]);
          assert.equal(await arriba(), antes);
        }],
      ['ocultar con la casilla', '#widget-1 [data-visible]', false, ['Space'], 'widget-1 data-visible',
        async () => assert.equal((await g())[1][5], false)],
      ['mostrar otra vez', '#widget-1 [data-visible]', false, ['Space'], 'widget-1 data-visible',
        async () => assert.equal((await g())[1][5], true)],
      ['duplicar', '#widget-1 [data-duplicar]', false, ['Enter'], 'widget-1 data-duplicar',
        async () => assert.equal((await g()).length, 4)],
      ['eliminar: el foco pasa al nombre de la tarjeta siguiente', '#widget-2 [data-eliminar]', false, ['Enter'], 'widget-2 data-nombre',
        async () => assert.deepEqual((await g()).map((w) => w[0]), ['r', 'c', 'esc'])],
      ['eliminar la última: al nombre de la anterior', '#widget-2 [data-eliminar]', true, ['Enter'], 'widget-1 data-nombre',
        async () => assert.deepEqual((await g()).map((w) => w[0]), ['r', 'c'])],
      ['agregar un cuadro y escribirle el nombre', '#agregar [data-agregar="escena"]', true, ['Enter', 'Control+A', 'C', 'a', 's', 'a'], 'widget-2 data-nombre',
        async () => {
          const c = await cfgPagina(p);
          assert.equal(c.widgets[2].nombre, 'Casa');
          assert.ok(await p.evaluate(() => {
            const r = document.getElementById('widget-2').getBoundingClientRect();
            return r.top >= 0 && r.bottom <= innerHeight;
          }), 'la tarjeta nueva se ve');
        }],
      ['abrir el editor de escenas: el foco entra en el diálogo', '#widget-2 [data-escena-editar]', false, ['Enter'], 'ed-titulo',
        () => esperarMarco(p)],
      ['el tabulador no sale del diálogo: hacia atrás', null, false, ['Shift+Tab'], 'ed-guardar', null],
      ['ni hacia delante', null, false, ['Tab'], 'ed-orientacion', null],
      ['llegar a una caja y moverla un 1 % de la escena', async () => {
        await tabHasta(p, 'iframe');
        await p.evaluate(() => { window.__antes = lugarEnEscena(editor.escena.querySelector('[data-caja="0"]')); });
      }, false, ['ArrowRight', 'Shift+ArrowDown'], 'marco caja 0', async () => {
        const [antes, despues] = await p.evaluate(() => [window.__antes, lugarEnEscena(editor.escena.querySelector('[data-caja="0"]'))]);
        assert.deepEqual(despues.map((v, i) => Math.round((v - antes[i]) * 100) / 100), [1, 0, 0, 1]);
      }],
      ['Esc cierra como Cancelar y el foco vuelve al botón', null, false, ['Escape'], 'widget-2 data-escena-editar',
        async () => {
          assert.equal(await p.$('#editor-escena'), null);
          assert.deepEqual((await cfgPagina(p)).widgets[2].opciones.cajas, undefined, 'Cancelar no guarda');
        }],
      ['guardar', '#btn-guardar', false, ['Enter'], 'btn-guardar',
        () => p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado')]
    ];
    for (const [tarea, desde, atras, teclas, esperado, comprobar] of TAREAS) {
      if (typeof desde === 'function') await desde();
      else if (desde) await tabHasta(p, desde, atras);
      const antes = await arriba();
      for (const t of teclas) await p.keyboard.press(t);
      if (comprobar) await comprobar(antes);
      assert.equal(await foco(p), esperado, tarea);
    }
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('un cuadro agregado sin sitio queda oculto y su tarjeta toma el foco igual', async () => {
    await cambiarConfig(e.servidor, (c) => { c.widgets = [widget('todo', 'reloj', 0, 0, 16, 11)]; });
    const p = await abrirConfigurar(e.nav, e.servidor.url);
    await tabHasta(p, '#agregar [data-agregar="clima"]');
    await p.keyboard.press('Enter');
    assert.equal(await foco(p), 'widget-1 data-nombre');
    assert.equal((await cfgPagina(p)).widgets[1].visible, false);
    assert.equal(await p.textContent('#toast'), 'Widget agregado oculto: no hay espacio libre, achica otro cuadro y actívalo');
    assert.ok(await p.evaluate(() => {
      const r = document.getElementById('widget-1').getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    }));
    await p.close();
  });
});
