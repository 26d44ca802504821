'use strict';
// Ayudas de los bancos del flujo de eventos: percentiles y un panel abierto en Chromium que ya recibe el flujo.
function percentiles(l) {
  const o = l.slice().sort((a, b) => a - b);
  const p = (q) => o[Math.min(o.length - 1, Math.ceil(q * o.length) - 1)];
  return { n: o.length, p50: Math.round(p(0.5)), p95: Math.round(p(0.95)), max: Math.round(o[o.length - 1]) };
}

/* Abre el panel; con `sinFlujo` la página no tiene EventSource y vive de los sondeos, como antes. */
async function panelAbierto(nav, url, sinFlujo) {
  const p = await nav.pagina(1024, 768);
  if (sinFlujo) await p.addInitScript(() => { window.EventSource = undefined; });
  await p.goto(url);
  await p.waitForFunction((sin) => configActual !== null && document.getElementById('conexion').classList.contains('ok') &&
    (sin || flujoAbierto), sinFlujo, { timeout: 30000 });
  return p;
}

module.exports = { percentiles, panelAbierto };
