'use strict';
// Ayudas de los bancos del panel: resumen de tiempos y memoria de la página medida tras recolectar.

function resumen(l) {
  const o = l.slice().sort((a, b) => a - b);
  const p = (q) => o[Math.min(o.length - 1, Math.floor(q * o.length))];
  return { mediana: p(0.5).toFixed(2), p90: p(0.9).toFixed(2), min: o[0].toFixed(2), max: o[o.length - 1].toFixed(2) };
}

/* Devuelve una función que recolecta dos veces y da montón JS, nodos y oyentes de la página. */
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

/* Un iPad apaisado con el panel cargado y el primer estado recibido. */
async function panelListo(nav, servidor) {
  const p = await nav.pagina(1024, 768);
  await p.goto(servidor.url);
  await p.waitForFunction(() => configActual !== null && document.getElementById('conexion').classList.contains('ok'));
  return p;
}

const kb = (b) => (b / 1024).toFixed(0) + ' KiB';

module.exports = { resumen, medidorMemoria, panelListo, kb };
