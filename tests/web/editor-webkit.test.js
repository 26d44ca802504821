'use strict';
// Plantillas y editor de escenas en WebKit de verdad (el motor de Safari), contra el programa real.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { By, Origin } = require('selenium-webdriver');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { cargarEnWebKit } = require('../lib/configurar');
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

const marcoListo = () => esperar(() => wk.sesion.executeScript('var m = document.getElementById("ed-marco"); ' +
  'return !!(editor && editor.listo && m.contentDocument && editor.escena.ownerDocument === m.contentDocument);'), 10000, 'marco');

/* Centro en la ventana de un elemento del marco; WebKit da su rectángulo a la escala del zoom de su caja. */
const punto = (selector) => wk.sesion.executeScript('var el = editor.doc.querySelector(arguments[0]); var caja = el.closest("[data-caja]");' +
  'var z = parseFloat(caja.style.zoom) || 1; var b = el.getBoundingClientRect(); var m = document.getElementById("ed-marco").getBoundingClientRect();' +
  'return [Math.round(m.left + 2 + (b.left + b.width / 2) * z), Math.round(m.top + 2 + (b.top + b.height / 2) * z)];', selector);

/* Lugar de la caja n en el marco, leído del estilo (WebKit mide a otra escala una caja con zoom). */
const lugar = (n) => wk.sesion.executeScript('var c = editor.escena.querySelector("[data-caja=\\"" + arguments[0] + "\\"]");' +
  'return [c.style.left, c.style.top, c.style.width, c.style.height].map(parseFloat);', n);

it('WebKit: una plantilla de escena y luego el editor: mover con el mouse una caja con zoom sin que salte, guardar cajas', async () => {
  await cambiarConfig(servidor, (c) => {
    c.widgets = [widget('acc', 'acceso', 0, 0, 3, 2, { target: 'https://x.example', args: ['-a'] }), widget('reloj', 'reloj', 3, 0, 4, 3)];
    c.orientacion = 'auto';
    c.pin = '';
  });
  await cargarEnWebKit(wk.sesion, servidor.url);
  const s = wk.sesion;
  // Al centro: abajo la tapa la barra de guardar.
  const aplicar = await s.findElement(By.css('#plantillas [data-aplicar="2"]'));
  await s.executeScript('arguments[0].scrollIntoView({ block: "center" });', aplicar);
  await aplicar.click();
  const c = await s.executeScript('return [cfg.tema, cfg.widgets.map(function (w) { return [w.id.split("-")[0], w.visible, w.x, w.y, w.w, w.h]; }), document.getElementById("estado-guardar").textContent];');
  assert.deepEqual(c, ['hud', [['escena', true, 0, 0, 16, 11], ['acc', false, 0, 0, 3, 2]], 'Cambios sin guardar']);

  const editar = await s.findElement(By.css('#widget-0 [data-escena-editar]'));
  await s.executeScript('arguments[0].scrollIntoView({ block: "center" });', editar);
  await editar.click();
  await marcoListo();
  // Una caja encogida por el ajuste: al agarrarla no debe saltar de sitio.
  await s.executeScript('var c = editor.escena.querySelector("[data-caja=\\"0\\"]"); c.style.zoom = "0.5";');
  const antes = await lugar(0);
  const ancho = await s.executeScript('return editor.escena.clientWidth;');
  const [x, y] = await punto('.escena > [data-caja="0"] > :first-child');
  await s.actions().move({ origin: 'viewport', x, y }).press()
    .move({ origin: Origin.POINTER, x: 40, y: 0 })
    .move({ origin: Origin.POINTER, x: 40, y: 0 }).release().perform();
  const despues = await lugar(0);
  assert.ok(Math.abs(despues[0] - (antes[0] + 80 * 100 / ancho)) < 0.5, JSON.stringify([antes, despues]));
  assert.ok(Math.abs(despues[1] - antes[1]) < 0.5 && Math.abs(despues[2] - antes[2]) < 0.5, JSON.stringify([antes, despues]));

  // Otra vista y una caja quitada con su cruz.
  await s.findElement(By.id('ed-orientacion')).click();
  await marcoListo();
  const enVertical = await lugar(0);
  assert.deepEqual(enVertical, [despues[1], despues[0], despues[3], despues[2]].map((v) => Math.round(v * 10) / 10));
  const [cx, cy] = await punto('.escena > [data-caja="13"] .caja-eliminar');
  await s.actions().move({ origin: 'viewport', x: cx, y: cy }).click().perform();
  assert.equal(await s.executeScript('return document.getElementById("ed-ocultas").textContent.indexOf("Cajas eliminadas:") === 0;'), true);
  await s.findElement(By.id('ed-guardar')).click();
  const o = await s.executeScript('return cfg.widgets[0].opciones;');
  assert.deepEqual(o.ocultas, [13]);
  assert.deepEqual(o.cajas['0'], { l: Math.round(despues[0] * 10) / 10, t: Math.round(despues[1] * 10) / 10, w: Math.round(despues[2] * 10) / 10, h: Math.round(despues[3] * 10) / 10 });
  assert.equal(await s.executeScript('return document.getElementById("editor-escena");'), null);
  assert.deepEqual(await s.executeScript('return window.__errores;'), []);
});
