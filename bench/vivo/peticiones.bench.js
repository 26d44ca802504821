'use strict';
// Peticiones de una tableta en una hora: se cuentan las de la página durante una ventana en marcha (tras cargar)
// con el flujo y con los sondeos de antes, y se llevan a la hora.
// Uso: node bench/vivo/peticiones.bench.js [segundos de ventana, 120]
const { arrancarServidor } = require('../../tests/lib/servidor');
const { abrirChromium } = require('../../tests/lib/chromium');
const { panelAbierto } = require('./comun');

async function contar(nav, url, sinFlujo, segundos) {
  const p = await panelAbierto(nav, url, sinFlujo);
  await new Promise((r) => setTimeout(r, 2000));
  const rutas = {};
  p.on('request', (q) => {
    const ruta = new URL(q.url()).pathname;
    rutas[ruta] = (rutas[ruta] || 0) + 1;
  });
  await new Promise((r) => setTimeout(r, segundos * 1000));
  await p.close();
  const total = Object.values(rutas).reduce((a, b) => a + b, 0);
  // El clima va cada 15 minutos en los dos modos: cuatro por hora, se cuente o no en la ventana.
  const sinClima = total - (rutas['/api/clima'] || 0);
  return { ventana: rutas, por_hora: Math.round(sinClima * 3600 / segundos) + 4 };
}

(async () => {
  const segundos = Number(process.argv[2] || 120);
  const servidor = await arrancarServidor();
  const nav = await abrirChromium();
  try {
    const flujo = await contar(nav, servidor.url, false, segundos);
    const sondeos = await contar(nav, servidor.url, true, segundos);
    console.log(JSON.stringify({ banco: 'peticiones por tableta y hora', segundos, flujo, sondeos }, null, 2));
  } finally {
    await nav.cerrar();
    await servidor.cerrar();
  }
})().catch((e) => { console.error(e); process.exit(1); });
