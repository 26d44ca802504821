'use strict';
// Ayudas comunes a las pruebas del panel en Chromium.
const assert = require('node:assert/strict');

function widget(id, tipo, x, y, w, h, extra) {
  return Object.assign({ id, tipo, nombre: id, visible: true, x, y, w, h }, extra || {});
}

/* Cambia los ajustes del servidor como lo haría la página de configuración desde el propio PC. */
async function cambiarConfig(servidor, cambiar) {
  const r = await servidor.pedir('GET', '/api/config');
  assert.equal(r.estado, 200, r.texto);
  const cfg = r.json;
  cambiar(cfg);
  const g = await servidor.pedir('POST', '/api/config', cfg);
  assert.equal(g.estado, 200, g.texto);
  return g.json;
}

/* Responde a una ruta de la API con un cuerpo fijo (o con lo que devuelva la función). */
async function responder(pagina, ruta, fn) {
  await pagina.route('**' + ruta, async (route) => {
    const r = typeof fn === 'function' ? fn(route.request()) : fn;
    if (r === 'abortar') return route.abort('connectionrefused');
    await route.fulfill({
      status: r.estado || 200,
      contentType: 'application/json; charset=utf-8',
      body: typeof r.cuerpo === 'string' ? r.cuerpo : JSON.stringify(r.cuerpo)
    });
  });
}

async function esperarRender(pagina) {
  await pagina.waitForFunction(() => typeof configActual !== 'undefined' && configActual !== null &&
    document.querySelectorAll('#rejilla > .widget').length > 0);
}

/* Abre el panel; `antes` prepara rutas o el reloj antes de cargar. */
async function abrirPanel(nav, url, op) {
  const o = op || {};
  const p = await nav.pagina(o.ancho || 1024, o.alto || 768);
  if (o.antes) await o.antes(p);
  await p.goto(url);
  if (o.esperar !== false) await esperarRender(p);
  return p;
}

/* Rectángulo de cada widget relativo a la rejilla, por su data-id. */
function geometria(pagina) {
  return pagina.evaluate(() => {
    const r = document.getElementById('rejilla').getBoundingClientRect();
    const res = { rejilla: { ancho: r.width, alto: r.height }, widgets: {} };
    document.querySelectorAll('#rejilla > .widget').forEach((el) => {
      const b = el.getBoundingClientRect();
      res.widgets[el.getAttribute('data-id')] = { x: b.left - r.left, y: b.top - r.top, ancho: b.width, alto: b.height };
    });
    return res;
  });
}

function cerca(real, esperado, tolerancia, msg) {
  assert.ok(Math.abs(real - esperado) <= (tolerancia === undefined ? 1 : tolerancia),
    (msg || '') + ': ' + real + ' en vez de ' + esperado);
}

/* Dirección de la vista de escena; los valores que no son texto van como JSON, codificados como los pone el editor. */
function urlVistaEscena(base, parametros) {
  const q = Object.keys(parametros).map((k) => {
    const v = parametros[k];
    return k + '=' + encodeURIComponent(typeof v === 'string' ? v : JSON.stringify(v));
  });
  return base + '?vista=escena' + (q.length ? '&' + q.join('&') : '');
}

/* Cada caja de la primera escena: número, caja añadida, visibilidad, rectángulo en % de la escena, estilo y zoom. */
function cajasEscena(pagina) {
  return pagina.evaluate(() => {
    const esc = document.querySelector('#rejilla .escena');
    const r = esc.getBoundingClientRect();
    return Array.from(esc.children).map((c) => {
      const b = c.getBoundingClientRect();
      return {
        caja: c.getAttribute('data-caja'),
        extra: c.getAttribute('data-extra'),
        visible: getComputedStyle(c).display !== 'none',
        rect: [(b.left - r.left) * 100 / r.width, (b.top - r.top) * 100 / r.height, b.width * 100 / r.width, b.height * 100 / r.height],
        estilo: [c.style.left, c.style.top, c.style.width, c.style.height],
        zoom: c.style.zoom,
        texto: c.textContent
      };
    });
  });
}

module.exports = { widget, cambiarConfig, responder, esperarRender, abrirPanel, geometria, cerca, urlVistaEscena, cajasEscena };
