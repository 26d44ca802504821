'use strict';
// Ayudas comunes a las pruebas del panel en Chromium.
const assert = require('node:assert/strict');

function widget(id, tipo, x, y, w, h, extra) {
  return Object.assign({ id, tipo, nombre: id, visible: true, x, y, w, h }, extra || {});
}

/* Estados de valores cortos y largos, y widgets en cajas justas cuyo contenido cambia de largo con ellos. */
const ESTADO_CORTO = {
  cpu: 3, ram_pct: 9, ram_usada_gb: 1.2, ram_total_gb: 8, disco_pct: 5, disco_libre_gb: 9, uptime_seg: 120,
  red: 'Conectado', ip: '10.0.0.2'
};
const ESTADO_LARGO = {
  cpu: 100, ram_pct: 100, ram_usada_gb: 1234.56, ram_total_gb: 2048, disco_pct: 100, disco_libre_gb: 123456,
  uptime_seg: 99 * 86400 + 23 * 3600 + 59 * 60, red: 'Conectado a una red con un nombre larguísimo', ip: '192.168.100.200'
};
const WIDGETS_CAMBIANTES = [
  widget('tarjetas', 'estado', 0, 0, 4, 3, { opciones: { estilo: 'tarjetas' } }),
  widget('numeros', 'estado', 4, 0, 5, 2, { opciones: { estilo: 'numeros' } }),
  widget('barras', 'estado', 9, 0, 7, 3),
  widget('grafica', 'grafica', 4, 2, 4, 3, { opciones: { estilo: 'lineas' } }),
  widget('numero', 'medidor', 8, 3, 2, 2, { opciones: { estilo: 'numero', metrica: 'disco' } }),
  widget('dona', 'dona', 10, 3, 3, 3),
  widget('hora', 'hora_clima', 0, 3, 4, 5, { opciones: { formato24: true } }),
  widget('ondas', 'grafica', 13, 3, 3, 4, { opciones: { estilo: 'ondas' } })
];

/* Un clima fijo: sin red el programa no lo tiene y las escenas quedarían a medias. */
const CLIMA = {
  codigo: 2, temp: 21.4, ciudad: 'Bogotá', descripcion: 'Parcialmente nublado', lluvia: 20, min: 12, max: 22, humedad: 64, viento: 9,
  horas: ['14:00', '15:00', '16:00', '17:00', '18:00'].map((hora, i) => ({ hora, codigo: [2, 3, 61, 2, 0][i], temp: 21 - i }))
};

/* Comprueba que ningún widget que no esté en el suelo del zoom deja contenido cortado (2 px de tolerancia). */
function sinCortes(z, paso) {
  for (const [id, v] of Object.entries(z)) {
    if (v.zoom <= 0.321) continue;
    assert.ok(v.abajo <= 2 && v.lado <= 2, `${paso}: ${id} cortado ${JSON.stringify(v)}`);
  }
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

/**
 * "/api/estado" manejado por la prueba: `c.cuerpo` es lo que se responde (un objeto va como JSON; un texto,
 * tal cual y con `c.tipo`), `c.modo` "responder", "abortar" o "retener" (la petición queda sin respuesta hasta
 * `c.soltar()`), y cuenta las peticiones, las que están fuera y el máximo de ellas a la vez.
 */
async function estadoControlado(pagina, cuerpo) {
  const c = { cuerpo, tipo: 'application/json; charset=utf-8', estado: 200, modo: 'responder', peticiones: 0, fuera: 0, maxFuera: 0, retenidas: [] };
  const cerrar = () => { c.fuera -= 1; };
  c.responder = async (route, cuerpoFijo) => {
    const b = cuerpoFijo === undefined ? c.cuerpo : cuerpoFijo;
    try {
      await route.fulfill({ status: c.estado, contentType: c.tipo, body: typeof b === 'string' ? b : JSON.stringify(b) });
    } catch (e) { /* la página ya no la esperaba */ }
    cerrar();
  };
  /* Suelta las retenidas, la más vieja primero o con el cuerpo que se dé a cada una. */
  c.soltar = async (cuerpos) => {
    const l = c.retenidas.splice(0);
    for (let i = 0; i < l.length; i++) await c.responder(l[i], cuerpos ? cuerpos[i] : undefined);
  };
  await pagina.route('**/api/estado', async (route) => {
    c.peticiones += 1;
    c.fuera += 1;
    c.maxFuera = Math.max(c.maxFuera, c.fuera);
    if (c.modo === 'abortar') {
      cerrar();
      return route.abort('connectionrefused');
    }
    if (c.modo === 'retener') {
      c.retenidas.push(route);
      return undefined;
    }
    return c.responder(route);
  });
  return c;
}

/**
 * Cambia XMLHttpRequest de la página por uno que contesta al momento (en un temporizador de 0 ms, así el reloj
 * falso de la prueba lo mueve) sin salir a la red: con `page.clock.runFor` pasan horas de sondeos en segundos.
 * `panel` es la respuesta de "/api/panel"; el estado cambia en cada sondeo, de valores cortos a largos y vuelta,
 * y el clima no está. Cuenta las peticiones en `window.__red.peticiones`.
 */
function instalarRedFalsa(pagina, panel) {
  return pagina.addInitScript((cfg) => {
    let n = 0;
    const estado = () => {
      n += 1;
      const largo = Math.floor(n / 20) % 2 === 1;
      return {
        cpu: (n * 37) % 101, ram_pct: (n * 13) % 101, ram_usada_gb: largo ? 1234.5 : 3.2, ram_total_gb: largo ? 2048 : 16,
        disco_pct: 40, disco_libre_gb: largo ? 123456 : 90, uptime_seg: 3600 + n * 3, red: largo ? 'Conectado a una red muy larga' : 'Conectado',
        ip: '10.0.0.2', volumen: n % 101, silencio: n % 7 === 0, version: '0.12.2', ciudad: 'X'
      };
    };
    window.__red = { peticiones: 0 };
    window.EventSource = undefined;
    function Falso() { this.status = 0; this.responseText = ''; this.timeout = 0; }
    Falso.prototype.open = function (metodo, ruta) { this.ruta = ruta; };
    Falso.prototype.setRequestHeader = function () {};
    Falso.prototype.getResponseHeader = function () { return null; };
    Falso.prototype.send = function () {
      const x = this;
      window.__red.peticiones += 1;
      setTimeout(() => {
        if (x.ruta === '/api/estado') { x.status = 200; x.responseText = JSON.stringify(estado()); }
        else if (x.ruta === '/api/panel') { x.status = 200; x.responseText = JSON.stringify(cfg); }
        else { x.status = 502; x.responseText = '{"error":"sin_clima"}'; }
        if (x.onload) x.onload();
      }, 0);
    };
    window.XMLHttpRequest = Falso;
  }, panel);
}

/* Devuelve una función que recolecta dos veces y da montón JS, nodos y oyentes de la página (Chromium). */
async function medidorMemoria(pagina) {
  const cdp = await pagina.context().newCDPSession(pagina);
  return async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const h = await cdp.send('Runtime.getHeapUsage');
    const dom = await cdp.send('Memory.getDOMCounters');
    return { heap: h.usedSize, nodos: dom.nodes, oyentes: dom.jsEventListeners };
  };
}

/* Zoom de cada widget (o caja de escena) por su data-id o número de caja, y cuánto se sale su contenido.
   Como texto de guion, para WebKit (executeScript) y Chromium (evaluate). */
const GUION_ZOOMS = `var r = {};
  objetivosAjuste().forEach(function (el) {
    var clave = el.getAttribute('data-id') || 'caja-' + el.getAttribute('data-caja');
    r[clave] = { zoom: parseFloat(el.style.zoom) || 1, abajo: el.scrollHeight - el.clientHeight, lado: el.scrollWidth - el.clientWidth };
  });
  return r;`;

function zooms(pagina) {
  return pagina.evaluate('(function () {' + GUION_ZOOMS + '})()');
}

async function esperarRender(pagina) {
  await pagina.waitForFunction(() => typeof configActual !== 'undefined' && configActual !== null &&
    document.querySelectorAll('#rejilla > .widget').length > 0);
}

/* Abre el panel; `antes` prepara rutas o el reloj antes de cargar. Sin `flujo: true` el panel no tiene
   EventSource y vive de los sondeos, que es lo que esas pruebas controlan. */
async function abrirPanel(nav, url, op) {
  const o = op || {};
  const p = await nav.pagina(o.ancho || 1024, o.alto || 768);
  if (!o.flujo) await p.addInitScript(() => { window.EventSource = undefined; });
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

/* Apunta en window.__pinVisto si la pantalla del PIN llega a verse en algún momento, en cada página que se cargue. */
function vigilarPIN(p) {
  return p.addInitScript(() => {
    window.__pinVisto = false;
    new MutationObserver(() => {
      const o = document.getElementById('pin-overlay');
      if (o && o.classList.contains('visible')) window.__pinVisto = true;
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['class'] });
  });
}

module.exports = {
  vigilarPIN, widget, CLIMA, ESTADO_CORTO, ESTADO_LARGO, WIDGETS_CAMBIANTES, sinCortes, cambiarConfig, responder, estadoControlado, instalarRedFalsa, medidorMemoria, GUION_ZOOMS, zooms, esperarRender, abrirPanel, geometria, cerca, urlVistaEscena, cajasEscena
};
