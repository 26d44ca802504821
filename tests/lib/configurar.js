'use strict';
// Ayudas para las pruebas y capturas de la página de configuración.
const fs = require('node:fs');
const path = require('node:path');
const { abrirChromium } = require('./chromium');
const { esperar } = require('./esperar');

/* Abre /configurar y espera a que el contenido esté dibujado (o solo a que cargue, con esperar: false). */
async function abrirConfigurar(nav, base, op) {
  const o = op || {};
  const p = await nav.pagina(o.ancho || 1024, o.alto || 768);
  p.on('dialog', (d) => (p.respuestaDialogo === false ? d.dismiss() : d.accept()));
  if (o.antes) await o.antes(p);
  await p.goto(base.replace(/\/$/, '') + '/configurar');
  if (o.esperar !== false) await esperarContenido(p);
  return p;
}

function esperarContenido(p) {
  return p.waitForFunction(() => {
    const c = document.getElementById('contenido');
    return c && !c.hidden && document.querySelectorAll('#minimapa > .mini').length === (cfg.widgets || []).length;
  });
}

/* Chromium que corre dentro del espacio de red de una tableta, o del PC (tests/lib/red.js). */
async function chromiumEnTableta(tableta, carpeta, op) {
  const envoltorio = path.join(carpeta, 'chromium-' + tableta.nombre);
  fs.writeFileSync(envoltorio, '#!/bin/sh\nexec ip netns exec ' + tableta.nombre + ' /usr/bin/chromium "$@"\n', { mode: 0o755 });
  return abrirChromium(envoltorio, op);
}

/* Rectángulo en pantalla de la caja de un cuadro en la vista previa, por su índice. */
function cajaMini(p, indice) {
  return p.evaluate((i) => {
    const r = document.querySelectorAll('#minimapa > .mini')[i].getBoundingClientRect();
    const m = document.getElementById('minimapa');
    return { x: r.left, y: r.top, ancho: r.width, alto: r.height, celdaX: m.clientWidth / tamRejilla(cfg).columnas, celdaY: m.clientHeight / tamRejilla(cfg).filas };
  }, indice);
}

/* Arrastre con el mouse de (x, y) a (x + dx, y + dy) en varios pasos. */
async function arrastrarMouse(p, x, y, dx, dy) {
  await p.mouse.move(x, y);
  await p.mouse.down();
  for (let i = 1; i <= 5; i++) await p.mouse.move(x + (dx * i) / 5, y + (dy * i) / 5);
  await p.mouse.up();
}

/* El mismo arrastre con eventos táctiles de verdad (protocolo de Chromium). */
async function arrastrarDedo(p, x, y, dx, dy) {
  const cdp = await p.context().newCDPSession(p);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const toque = (type, px, py) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: px, y: py }] });
  await toque('touchStart', x, y);
  for (let i = 1; i <= 5; i++) await toque('touchMove', x + (dx * i) / 5, y + (dy * i) / 5);
  await toque('touchEnd');
  await cdp.detach();
}

/* Lo que la página tiene en memoria, tal cual lo enviaría. */
function cfgPagina(p) {
  return p.evaluate(() => JSON.parse(JSON.stringify(cfg)));
}

/* El texto del aviso cuando está a la vista. */
function textoToast(p) {
  return p.waitForFunction(() => {
    const t = document.getElementById('toast');
    return t.classList.contains('visible') && t.textContent;
  }).then((h) => h.jsonValue());
}

/* Pulsa "Guardar cambios" y espera a que el programa conteste que se guardó. */
async function guardarCambios(p) {
  await p.click('#btn-guardar');
  await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
}

/* WebKit: abre /configurar, espera el contenido, recoge los errores en window.__errores y acepta las confirmaciones. */
async function cargarEnWebKit(sesion, base) {
  await sesion.get(base.replace(/\/$/, '') + '/configurar');
  await esperar(() => sesion.executeScript('return !document.getElementById("contenido").hidden && ' +
    'document.querySelectorAll("#minimapa > .mini").length === cfg.widgets.length'), 10000, 'contenido');
  await sesion.executeScript('window.__errores = []; window.addEventListener("error", function (e) { window.__errores.push(String(e.message)); });' +
    'window.confirm = function () { return true; };');
}

/* Abre el editor de escenas desde la tarjeta del cuadro `indice` y espera a que el marco tenga su escena. */
async function abrirEditor(p, indice) {
  await p.click('#widget-' + indice + ' [data-escena-editar]');
  await esperarMarco(p);
}

/* Espera a que el marco del editor haya cargado la escena y el editor la tenga preparada. */
function esperarMarco(p) {
  return p.waitForFunction(() => {
    const m = document.getElementById('ed-marco');
    const d = m && m.contentDocument;
    return editor && editor.listo && d && editor.escena && editor.escena.ownerDocument === d && d.readyState === 'complete';
  });
}

/* La caja n de la escena del marco: su rectángulo en la página, en % de la escena, su estilo, si se ve y dónde
   pulsar su cruz y su tirador. */
function cajaMarco(p, n) {
  return p.evaluate((n) => {
    const m = document.getElementById('ed-marco').getBoundingClientRect();
    const esc = editor.escena;
    const r = esc.getBoundingClientRect();
    const c = esc.querySelector(':scope > [data-caja="' + n + '"]');
    const b = c.getBoundingClientRect();
    // Dentro del marco hay un borde de 2 px.
    const x = m.left + 2 + b.left, y = m.top + 2 + b.top;
    const centro = (sel) => {
      const e = c.querySelector(sel).getBoundingClientRect();
      return [m.left + 2 + e.left + e.width / 2, m.top + 2 + e.top + e.height / 2];
    };
    return {
      cruz: centro('.caja-eliminar'), tirador: centro('.caja-tirador'),
      x, y, ancho: b.width, alto: b.height, escenaAncho: r.width, escenaAlto: r.height,
      pct: [(b.left - r.left) * 100 / r.width, (b.top - r.top) * 100 / r.height, b.width * 100 / r.width, b.height * 100 / r.height],
      estilo: [c.style.left, c.style.top, c.style.width, c.style.height],
      visible: c.ownerDocument.defaultView.getComputedStyle(c).display !== 'none',
      extra: c.getAttribute('data-extra')
    };
  }, n);
}

module.exports = {
  abrirConfigurar, esperarContenido, chromiumEnTableta, cajaMini, arrastrarMouse, arrastrarDedo, cfgPagina, textoToast, guardarCambios,
  cargarEnWebKit, abrirEditor, esperarMarco, cajaMarco
};
