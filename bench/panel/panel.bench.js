'use strict';
// Banco del panel en Chromium contra el servidor real:
//  1) tiempo desde la respuesta de "/api/panel" hasta el render terminado (disposición de fábrica);
//  2) memoria JS tras 1000 actualizaciones de estado y 100 renders, frente al comienzo.
// Uso: node bench/panel/panel.bench.js   (ZUNEL_VIZI_BIN para otro binario)
const { arrancarServidor } = require('../../tests/lib/servidor');
const { abrirChromium } = require('../../tests/lib/chromium');
const { resumen, medidorMemoria, panelListo, kb } = require('./comun');

async function main() {
  const servidor = await arrancarServidor();
  const nav = await abrirChromium();
  try {
    const p = await panelListo(nav, servidor);

    // 1) Render desde la respuesta: se pide de verdad "/api/panel" y se cronometra desde su llegada.
    const tiempos = await p.evaluate((n) => new Promise((resolver) => {
      const res = [];
      (function una() {
        pedir('GET', '/api/panel', null, (d) => {
          const t0 = performance.now();
          configTexto = JSON.stringify(d);
          configActual = d;
          renderizar();
          const t1 = performance.now();
          requestAnimationFrame(() => setTimeout(() => {
            res.push([t1 - t0, performance.now() - t0]);
            if (res.length < n) una(); else resolver(res);
          }, 0));
        });
      })();
    }), 40);
    const sinc = tiempos.slice(5).map((t) => t[0]);
    const cuadro = tiempos.slice(5).map((t) => t[1]);

    // 2) Memoria.
    const medir = await medidorMemoria(p);
    const ronda = () => p.evaluate(() => new Promise((resolver) => {
      let n = 0;
      (function estado() {
        pedir('GET', '/api/estado', null, (d) => {
          datosEstado = d;
          historialCPU.push(numero(d.cpu));
          historialRAM.push(numero(d.ram_pct));
          while (historialCPU.length > 60) historialCPU.shift();
          while (historialRAM.length > 60) historialRAM.shift();
          actualizarEstadoUI();
          dibujarGraficas();
          if (++n < 1000) { estado(); return; }
          for (let i = 0; i < 100; i++) renderizar();
          resolver();
        }, () => resolver());
      })();
    }));
    const inicio = await medir();
    await ronda();
    const tras1 = await medir();
    await ronda();
    const tras2 = await medir();
  
    console.log('Render del panel de fábrica desde la respuesta de /api/panel (ms, 35 muestras):');
    console.log('  hasta terminar renderizar() (con ajuste y gráficas):', JSON.stringify(resumen(sinc)));
    console.log('  hasta el siguiente cuadro pintado:                ', JSON.stringify(resumen(cuadro)));
    console.log('Memoria JS (tras recolección):');
    console.log('  al comenzar:                        ', kb(inicio.heap), '| nodos', inicio.nodos, '| oyentes', inicio.oyentes);
    console.log('  tras 1000 estados + 100 renders:    ', kb(tras1.heap), '| nodos', tras1.nodos, '| oyentes', tras1.oyentes);
    console.log('  tras otros 1000 estados + 100 renders:', kb(tras2.heap), '| nodos', tras2.nodos, '| oyentes', tras2.oyentes);
    console.log('  crecimiento: ronda 1', kb(tras1.heap - inicio.heap), ', ronda 2', kb(tras2.heap - tras1.heap));
    if (p.errores.length) console.log('errores de la página:', p.errores);
  } finally {
    await nav.cerrar();
    await servidor.cerrar();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
