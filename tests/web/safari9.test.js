'use strict';
// Las dos páginas sin lo que le falta al Safari 9.3 de un iPad 2: se quitan esas funciones antes de cargar y se usan.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { conServidorYChromium } = require('../lib/chromium');
const { widget, cambiarConfig, responder, esperarRender, CLIMA } = require('../lib/panel');
const { abrirConfigurar, esperarMarco } = require('../lib/configurar');

const e = conServidorYChromium();

/* Lo que Safari 9.3 no tiene y Chromium sí. Un evento de teclado sin `key`, como en Safari 9. */
const QUITAR = [
  'fetch', 'Intl', 'URLSearchParams', 'IntersectionObserver', 'ResizeObserver', 'PerformanceObserver', 'AbortController',
  'requestIdleCallback', 'queueMicrotask', 'structuredClone',
  'NodeList.prototype.forEach', 'Object.entries', 'Object.values', 'Object.fromEntries', 'String.prototype.padStart',
  'String.prototype.padEnd', 'String.prototype.replaceAll', 'Array.prototype.flat', 'Array.prototype.flatMap',
  'Array.prototype.at', 'Promise.prototype.finally', 'Element.prototype.append', 'Element.prototype.prepend',
  'Element.prototype.before', 'Element.prototype.after', 'Element.prototype.replaceWith', 'Element.prototype.toggleAttribute',
  'KeyboardEvent.prototype.key', 'Navigator.prototype.wakeLock'
];

function quitarFunciones(p) {
  return p.addInitScript((lista) => {
    lista.forEach((ruta) => {
      const partes = ruta.split('.');
      const nombre = partes.pop();
      const dueno = partes.reduce((o, k) => (o ? o[k] : undefined), window);
      if (dueno) delete dueno[nombre];
    });
    window.__errores = [];
    window.addEventListener('error', (e) => window.__errores.push(String(e.message)));
  }, QUITAR);
}

/* Sin esas funciones Playwright no sabe devolver objetos de la página: vuelven como JSON. */
async function enJSON(p, fn, arg) {
  return JSON.parse(await p.evaluate(fn, arg));
}

async function sinErrores(p, donde) {
  assert.deepEqual(p.errores, [], donde);
  assert.deepEqual(await enJSON(p, () => JSON.stringify(window.__errores)), [], donde);
}

describe('sin las funciones que le faltan a Safari 9.3', () => {
  it('se quitaron de verdad', async () => {
    const p = await e.nav.pagina();
    await quitarFunciones(p);
    await p.goto(e.servidor.url + 'temas.css');
    const quedan = await enJSON(p, (lista) => JSON.stringify(lista.filter((ruta) => {
      const partes = ruta.split('.');
      const nombre = partes.pop();
      const dueno = partes.reduce((o, k) => (o ? o[k] : undefined), window);
      return dueno && nombre in dueno;
    })), QUITAR);
    assert.deepEqual(quedan, []);
    await p.close();
  });

  it('el panel: cabecera, controles, giro y la pantalla del PIN con el teclado', async () => {
    await cambiarConfig(e.servidor, (c) => { delete c.widgets; c.tema = 'cristal'; });
    const p = await e.nav.pagina(1024, 768);
    await quitarFunciones(p);
    await responder(p, '/api/clima', { cuerpo: CLIMA });
    await p.goto(e.servidor.url);
    await esperarRender(p);
    for (const sel of ['#btn-noche', '#btn-noche', '#btn-telefono', '#btn-telefono', '[data-media="play"]', '[data-rapida="captura"]']) {
      await p.click(sel);
    }
    await p.locator('input[data-volumen]').fill('30');
    await p.setViewportSize({ width: 768, height: 1024 });
    await p.waitForFunction(() => document.body.classList.contains('vertical') || innerHeight > innerWidth);
    await p.waitForTimeout(300);
    await sinErrores(p, 'panel');
    // Sin sesión: el PIN se escribe con el teclado, que en Safari 9 no dice `key`.
    await p.route('**/api/**', (r) => r.fulfill({ status: 401, contentType: 'application/json', body: '{"error":"sin_autorizar","mensaje":"PIN incorrecto."}' }));
    await p.reload();
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'));
    await p.keyboard.type('12');
    assert.equal(await p.textContent('#pin-puntos'), '●●··');
    await p.keyboard.press('Backspace');
    await p.keyboard.type('987');
    await p.waitForFunction(() => document.getElementById('pin-error').textContent === 'PIN incorrecto.');
    await sinErrores(p, 'PIN');
    await p.close();
  });

  it('la configuración: skins, vista previa con flechas, tarjetas y el editor de escenas', async () => {
    await cambiarConfig(e.servidor, (c) => {
      c.tema = 'zunel';
      c.widgets = [widget('r', 'reloj', 0, 0, 4, 3), widget('esc', 'escena', 8, 0, 8, 8, { opciones: { estilo: 'claro' } })];
    });
    const p = await abrirConfigurar(e.nav, e.servidor.url, { antes: quitarFunciones });
    await p.click('[data-skin="claro"]');
    await p.focus('#minimapa .mini');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('Shift+ArrowDown');
    assert.deepEqual(await enJSON(p, () => JSON.stringify([cfg.widgets[0].x, cfg.widgets[0].h, document.activeElement.className])), [1, 4, 'mini']);
    await p.click('#widget-0 [data-paso="w"][data-delta="1"]');
    await p.click('#widget-0 [data-visible]');
    await p.click('#widget-0 [data-duplicar]');
    await p.click('#widget-1 [data-eliminar]');
    await p.click('#agregar [data-agregar="clima"]');
    await p.click('#widget-1 [data-escena-editar]');
    await esperarMarco(p);
    await p.evaluate(() => editor.escena.querySelector('[data-caja="1"]').focus());
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('Delete');
    await p.keyboard.press('Escape');
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    assert.equal(await p.isVisible('#error-zona'), false);
    await sinErrores(p, 'configuración');
    await p.close();
  });
});
