'use strict';
// Banco de las escenas en Chromium contra el servidor real, en un iPad apaisado (1024 x 768):
//  1) tiempo de renderizar() con una escena a toda la rejilla, la más pesada ("casa", 21 cajas) y las demás; objetivo: mediana < 16 ms;
//  2) memoria JS, nodos y oyentes tras cinco rondas de 100 renders de "casa": no debe crecer de ronda en ronda.
// Uso: node bench/panel/escenas.bench.js   (ZUNEL_VIZI_BIN para otro binario)
const { arrancarServidor } = require('../../tests/lib/servidor');
const { abrirChromium } = require('../../tests/lib/chromium');
const { resumen, medidorMemoria, panelListo, kb } = require('./comun');
const { widget, cambiarConfig } = require('../../tests/lib/panel');
const { ESTILOS_ESCENA, TEMA_ESCENA } = require('../../web/panel/reglas-escena');

async function main() {
  const servidor = await arrancarServidor();
  const nav = await abrirChromium();
  try {
    const p = await panelListo(nav, servidor);

    // 1) Render de cada escena con sus ajustes reales: se pide "/api/panel" una vez y se renderiza n veces.
    console.log('renderizar() con una escena a toda la rejilla (ms, 40 muestras tras 5 de calentamiento):');
    for (const estilo of ['casa'].concat(ESTILOS_ESCENA.filter((e) => e !== 'casa'))) {
      await cambiarConfig(servidor, (c) => {
        c.tema = TEMA_ESCENA[estilo];
        c.orientacion = '';
        c.widgets = [widget('escena', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: { estilo } })];
      });
      const tiempos = await p.evaluate((n) => new Promise((resolver) => {
        pedir('GET', '/api/panel', null, (d) => {
          configTexto = JSON.stringify(d);
          configActual = d;
          const res = [];
          (function una() {
            const t0 = performance.now();
            renderizar();
            const t1 = performance.now();
            requestAnimationFrame(() => setTimeout(() => {
              res.push([t1 - t0, performance.now() - t0]);
              if (res.length < n) una(); else resolver(res);
            }, 0));
          })();
        });
      }), 45);
      const cajas = await p.evaluate(() => document.querySelector('.escena').children.length);
      const sinc = tiempos.slice(5).map((t) => t[0]);
      const cuadro = tiempos.slice(5).map((t) => t[1]);
      console.log(`  ${estilo.padEnd(8)} ${String(cajas).padStart(2)} cajas  renderizar: ${JSON.stringify(resumen(sinc))}  hasta pintar: ${JSON.stringify(resumen(cuadro))}`);
    }

    // 2) Memoria tras renders repetidos de "casa".
    await cambiarConfig(servidor, (c) => {
      c.tema = 'colores';
      c.widgets = [widget('escena', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: { estilo: 'casa' } })];
    });
    await p.evaluate(() => new Promise((r) => pedir('GET', '/api/panel', null, (d) => { configTexto = JSON.stringify(d); configActual = d; renderizar(); r(); })));
    const medir = await medidorMemoria(p);
    const ronda = () => p.evaluate(() => { for (let i = 0; i < 100; i++) renderizar(); });
    const medidas = [await medir()];
    for (let i = 0; i < 5; i++) {
      await ronda();
      medidas.push(await medir());
    }
    console.log('Memoria JS de "casa" tras cada ronda de 100 renders (tras recolección):');
    medidas.forEach((m, i) => console.log('  ' + (i ? 'ronda ' + i : 'al comenzar') + ':', kb(m.heap), '| nodos', m.nodos, '| oyentes', m.oyentes,
      i ? '| crecimiento ' + kb(m.heap - medidas[i - 1].heap) : ''));
    if (p.errores.length) console.log('errores de la página:', p.errores);
  } finally {
    await nav.cerrar();
    await servidor.cerrar();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
