'use strict';
// Ayudas para las pruebas y capturas de la página de configuración.
const fs = require('node:fs');
const path = require('node:path');
const { abrirChromium } = require('./chromium');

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

/* Chromium que corre dentro del espacio de red de una tableta (tests/lib/red.js). */
async function chromiumEnTableta(tableta, carpeta) {
  const envoltorio = path.join(carpeta, 'chromium-tableta');
  fs.writeFileSync(envoltorio, '#!/bin/sh\nexec ip netns exec ' + tableta.nombre + ' /usr/bin/chromium "$@"\n', { mode: 0o755 });
  return abrirChromium(envoltorio);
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

module.exports = { abrirConfigurar, esperarContenido, chromiumEnTableta, cajaMini, arrastrarMouse, arrastrarDedo, cfgPagina };
