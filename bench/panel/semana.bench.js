'use strict';
// Banco de una semana de sondeos en Chromium: el panel de fábrica (más un calendario) con el reloj del navegador
// adelantado día a día y una red falsa que contesta al momento (estado cada 3 s, ajustes cada 8 s, relojes cada
// segundo, medianoches incluidas). Tras cada día: montón JS y nodos del DOM, con recolección antes de medir.
// Uso: node bench/panel/semana.bench.js [días]   (ZUNEL_VIZI_BIN para otro binario)
const { arrancarServidor } = require('../../tests/lib/servidor');
const { abrirChromium } = require('../../tests/lib/chromium');
const { widget, cambiarConfig, instalarRedFalsa } = require('../../tests/lib/panel');
const { medidorMemoria, kb } = require('./comun');

async function main() {
  const dias = Number(process.argv[2]) || 7;
  const servidor = await arrancarServidor();
  const nav = await abrirChromium();
  try {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [];
      c.orientacion = '';
    });
    const fabrica = (await servidor.pedir('GET', '/api/panel')).json;
    // El calendario se rehace cada medianoche: va a la vista para que la semana lo cuente.
    fabrica.widgets = fabrica.widgets.filter((w) => w.y + w.h <= 8).concat([widget('cal', 'calendario', 0, 8, 4, 3)]);
    const p = await nav.pagina(1024, 768);
    await p.clock.install({ time: new Date('2025-03-10T08:00:00Z') });
    await instalarRedFalsa(p, fabrica);
    await p.goto(servidor.url);
    await p.waitForFunction(() => configActual !== null && datosEstado !== null);
    const medir = await medidorMemoria(p);
    const hora = 3600 * 1000;
    await p.clock.runFor(hora);
    const inicio = await medir();
    console.log(`Una semana de sondeos del panel (${fabrica.widgets.length} widgets, Chromium, tras recolección):`);
    console.log('  tras la primera hora:', kb(inicio.heap), '| nodos', inicio.nodos, '| oyentes', inicio.oyentes);
    const t0 = Date.now();
    let ultimo = inicio;
    for (let d = 1; d <= dias; d++) {
      await p.clock.runFor(24 * hora);
      ultimo = await medir();
      const n = await p.evaluate(() => ({ estado: canalEstado.aplicado, panel: canalPanel.aplicado, peticiones: window.__red.peticiones }));
      console.log(`  día ${d}:`, kb(ultimo.heap), '| nodos', ultimo.nodos, '| oyentes', ultimo.oyentes,
        '| sondeos de estado', n.estado, '| de ajustes', n.panel, '| peticiones', n.peticiones,
        '|', ((Date.now() - t0) / 1000).toFixed(0), 's');
    }
    console.log('  crecimiento en la semana:', kb(ultimo.heap - inicio.heap), '| nodos', ultimo.nodos - inicio.nodos,
      '| oyentes', ultimo.oyentes - inicio.oyentes);
    if (p.errores.length) console.log('errores de la página:', p.errores);
  } finally {
    await nav.cerrar();
    await servidor.cerrar();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
