'use strict';
// Un volumen nuevo en el PC hasta que el deslizador del panel se mueve, con zunel-vizi.exe bajo Wine y su PulseAudio
// propio: p50 y p95. El cambio lo pide otro cliente por "/api/accion"; el panel solo lo sabe por el flujo. Se mide
// desde que el PC dejó el volumen puesto (su respuesta) y, aparte, desde que se pidió (con lo que Wine tarda en ponerlo).
// Uso: node bench/vivo/volumen-wine.bench.js [veces, 30]
const wine = require('../../tests/lib/wine');
const { abrirChromium } = require('../../tests/lib/chromium');
const { percentiles, panelAbierto } = require('./comun');

(async () => {
  const veces = Number(process.argv[2] || 30);
  const motivo = wine.faltaWine();
  if (motivo) throw new Error(motivo);
  const prefijo = wine.prepararPrefijo();
  const sonido = await wine.sonidoNulo();
  const exe = await wine.arrancarExe(prefijo, {
    entorno: sonido.entorno,
    config: { widgets: [{ id: 'm', tipo: 'multimedia', nombre: 'M', visible: true, x: 0, y: 0, w: 8, h: 4 }] }
  });
  const nav = await abrirChromium();
  try {
    await exe.esperarPuerto();
    const p = await panelAbierto(nav, 'http://127.0.0.1:' + exe.puerto + '/', false);
    const tiempos = [];
    const totales = [];
    for (let i = 0; i < veces; i++) {
      const nivel = 10 + ((i * 37) % 80);
      const actual = await p.evaluate(() => document.querySelector('input[data-volumen]').value);
      const n = String(nivel) === actual ? nivel + 1 : nivel;
      const espera = p.waitForFunction((v) => document.querySelector('input[data-volumen]').value === v, String(n),
        { polling: 'raf', timeout: 20000 });
      const t0 = process.hrtime.bigint();
      await exe.pedir('POST', '/api/accion', { accion: 'volumen', nivel: n });
      const t1 = process.hrtime.bigint();
      await espera;
      const fin = process.hrtime.bigint();
      tiempos.push(Number(fin - t1) / 1e6);
      totales.push(Number(fin - t0) / 1e6);
      await new Promise((r) => setTimeout(r, 200));
    }
    console.log(JSON.stringify({ banco: 'volumen hasta el deslizador bajo Wine (ms)', desde_puesto: percentiles(tiempos),
      desde_pedido: percentiles(totales) }, null, 2));
  } finally {
    await nav.cerrar();
    await exe.cerrar();
    await sonido.cerrar();
    wine.borrarPrefijo(prefijo);
  }
})().catch((e) => { console.error(e); process.exit(1); });
