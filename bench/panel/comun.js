'use strict';
// Ayudas de los bancos del panel: resumen de tiempos y memoria de la página medida tras recolectar.
const { medidorMemoria } = require('../../tests/lib/panel');

function resumen(l) {
  const o = l.slice().sort((a, b) => a - b);
  const p = (q) => o[Math.min(o.length - 1, Math.floor(q * o.length))];
  return { mediana: p(0.5).toFixed(2), p90: p(0.9).toFixed(2), min: o[0].toFixed(2), max: o[o.length - 1].toFixed(2) };
}


/* Un iPad apaisado con el panel cargado y el primer estado recibido. */
async function panelListo(nav, servidor) {
  const p = await nav.pagina(1024, 768);
  await p.goto(servidor.url);
  await p.waitForFunction(() => configActual !== null && document.getElementById('conexion').classList.contains('ok'));
  return p;
}

const kb = (b) => (b / 1024).toFixed(0) + ' KiB';

module.exports = { resumen, medidorMemoria, panelListo, kb };
