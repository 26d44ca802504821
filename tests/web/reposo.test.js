'use strict';
// El panel en reposo en Chromium: un estado nuevo cambia solo los textos y barras que cambiaron, sin rehacer ningún
// widget ni leer medidas de la maqueta mientras se aplica; el segundo del reloj no toca nada y el minuto, un texto.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const { conServidorYChromium } = require('../lib/chromium');
const { cambiarConfig, responder, CLIMA } = require('../lib/panel');

const e = conServidorYChromium();

const ESTADO = {
  cpu: 37, ram_pct: 62, ram_usada_gb: 9.9, ram_total_gb: 16, disco_pct: 48, disco_libre_gb: 250, uptime_seg: 93784,
  red: 'Conectado', ip: '192.168.1.20', version: '0.12.2'
};

/* Cuenta las lecturas de la maqueta y los estilos calculados mientras `window.__midiendo` está puesto, y apunta
   los cambios del DOM de la rejilla. */
const ESPIAR = `(function () {
  window.__lecturas = [];
  function espiar(proto, nombre) {
    var d = Object.getOwnPropertyDescriptor(proto, nombre);
    if (d.get) {
      Object.defineProperty(proto, nombre, { configurable: true, get: function () {
        if (window.__midiendo) { window.__lecturas.push(nombre); }
        return d.get.call(this);
      } });
    } else {
      var f = d.value;
      proto[nombre] = function () {
        if (window.__midiendo) { window.__lecturas.push(nombre); }
        return f.apply(this, arguments);
      };
    }
  }
  ['scrollHeight', 'scrollWidth', 'clientHeight', 'clientWidth', 'getBoundingClientRect'].forEach(function (n) { espiar(Element.prototype, n); });
  ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft'].forEach(function (n) { espiar(HTMLElement.prototype, n); });
  espiar(window, 'getComputedStyle');
  ['actualizarEstadoUI', 'ajustarTrasEstado', 'actualizarRelojes'].forEach(function (n) {
    var f = window[n];
    window[n] = function () { window.__midiendo = true; try { return f.apply(this, arguments); } finally { window.__midiendo = false; } };
  });
  window.__cambios = [];
  new MutationObserver(function (l) {
    l.forEach(function (m) {
      var el = m.target.nodeType === 3 ? m.target.parentNode : m.target;
      var nuevos = Array.prototype.filter.call(m.addedNodes, function (n) { return n.nodeType === 1; }).length +
        Array.prototype.filter.call(m.removedNodes, function (n) { return n.nodeType === 1; }).length;
      var enlace = Array.prototype.filter.call(el.attributes, function (a) { return /^data-(valor|barra|sub|uptime|anillo|reloj|fecha)/.test(a.name); })
        .map(function (a) { return a.name + '=' + a.value; }).join(' ');
      window.__cambios.push({ tipo: m.type, atributo: m.attributeName || '', enlace: enlace, elementos: nuevos });
    });
  }).observe(document.getElementById('rejilla'), { subtree: true, childList: true, attributes: true, characterData: true });
})();`;

it('un estado nuevo toca solo lo que cambió y no lee la maqueta; el segundo del reloj no toca nada y el minuto, un texto', async () => {
  const fabrica = (await e.servidor.pedir('GET', '/api/config')).json.widgets;
  await cambiarConfig(e.servidor, (c) => { c.tema = 'cristal'; c.widgets = fabrica; c.orientacion = ''; });
  const p = await e.nav.pagina(1024, 768);
  await p.clock.install({ time: new Date(2026, 2, 10, 10, 24, 30) });
  await p.clock.pauseAt(new Date(2026, 2, 10, 10, 24, 31));
  let estado = ESTADO;
  // Sin flujo de eventos: el estado llega solo por los sondeos que la prueba contesta.
  await p.addInitScript(() => { window.EventSource = undefined; });
  await responder(p, '/api/clima', { cuerpo: CLIMA });
  await responder(p, '/api/estado', () => ({ cuerpo: estado }));
  await p.goto(e.servidor.url);
  await p.waitForFunction(() => configActual !== null && datosEstado !== null && datosClima !== null);
  await p.evaluate(ESPIAR);

  // Misma longitud de todos los textos: CPU y RAM cambian, el disco y la red no.
  estado = Object.assign({}, ESTADO, { cpu: 41, ram_pct: 63, ram_usada_gb: 9.7 });
  const n = await p.evaluate(() => canalEstado.aplicado);
  await p.evaluate(() => cargarEstado());
  await p.waitForFunction((a) => canalEstado.aplicado > a, n);
  const r = await p.evaluate(() => ({ lecturas: window.__lecturas.splice(0), cambios: window.__cambios.splice(0) }));
  assert.deepEqual(r.lecturas, [], 'el estado leyó la maqueta mientras se aplicaba');
  assert.equal(r.cambios.filter((c) => c.elementos).length, 0, 'se crearon o quitaron elementos: ' + JSON.stringify(r.cambios));
  const tocados = [...new Set(r.cambios.map((c) => c.enlace + (c.atributo ? ' @' + c.atributo : '')))].sort();
  assert.deepEqual(tocados, ['data-barra=cpu @style', 'data-barra=ram @style', 'data-sub=ram', 'data-valor=cpu', 'data-valor=ram']);

  // Un segundo más: nada cambia en pantalla; al cambiar el minuto, solo el texto del reloj.
  await p.clock.runFor(1000);
  assert.deepEqual(await p.evaluate(() => ({ l: window.__lecturas.splice(0), c: window.__cambios.splice(0) })), { l: [], c: [] });
  await p.clock.runFor(29000);
  const minuto = await p.evaluate(() => window.__cambios.splice(0));
  assert.deepEqual(minuto.map((c) => [c.tipo, c.enlace, c.elementos]), [['characterData', 'data-reloj=12', 0]]);
  assert.equal(await p.evaluate(() => document.querySelector('[data-reloj]').firstChild.nodeValue), '10:25 ');
  assert.deepEqual(p.errores, []);
  await p.close();
});
