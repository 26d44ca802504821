'use strict';
// Banco del panel en reposo: parte del tiempo en que el hilo principal de Chromium está ocupado (TaskDuration de
// Performance.getMetrics) con solo el reloj y las cifras del PC cambiando, a velocidad normal y con el procesador
// frenado seis veces (el paso de un iPad viejo). Casos: disposición de fábrica, escena "casa" y piel "cristal",
// en apaisado y en vertical. Estado de verdad del servidor; el clima, fijo.
// Uso: node bench/panel/reposo.bench.js [segundos por caso, 300 por defecto] [filtro de casos]
//      (ZUNEL_VIZI_BIN para otro binario)
const { arrancarServidor } = require('../../tests/lib/servidor');
const { abrirChromium } = require('../../tests/lib/chromium');
const { widget, cambiarConfig, responder, CLIMA } = require('../../tests/lib/panel');

const SEGUNDOS = Number(process.argv[2] || 300);
const FILTRO = process.argv[3] || '';
const ORIENTACIONES = [['apaisado', 1024, 768], ['vertical', 768, 1024]];
const RITMOS = [1, 6];

function casos(fabrica) {
  const casa = [widget('escena-casa', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: { estilo: 'casa' } })];
  return [['fabrica', 'zunel', fabrica], ['casa', 'colores', casa], ['cristal', 'cristal', fabrica]];
}

async function medir(nav, servidor, ancho, alto, ritmo) {
  const p = await nav.pagina(ancho, alto);
  try {
    await responder(p, '/api/clima', { cuerpo: CLIMA });
    await p.goto(servidor.url);
    await p.waitForFunction(() => configActual !== null && datosEstado !== null && document.getElementById('conexion').classList.contains('ok'));
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Performance.enable');
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: ritmo });
    // Lo que dejó el arranque (el primer ajuste, las imágenes) no cuenta.
    await p.waitForTimeout(5000);
    const leer = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const a = await leer();
    const t0 = Date.now();
    await p.waitForTimeout(SEGUNDOS * 1000);
    const b = await leer();
    const pared = (Date.now() - t0) / 1000;
    const d = (k) => (b[k] || 0) - (a[k] || 0);
    const pct = (k) => (100 * d(k) / pared).toFixed(2);
    if (p.errores.length) console.log('  errores de la página:', p.errores);
    return {
      ocupado: pct('TaskDuration'), guion: pct('ScriptDuration'), estilo: pct('RecalcStyleDuration'), maqueta: pct('LayoutDuration'),
      estilos: d('RecalcStyleCount'), maquetas: d('LayoutCount')
    };
  } finally {
    await p.close();
  }
}

async function main() {
  const servidor = await arrancarServidor();
  const nav = await abrirChromium();
  try {
    const fabrica = (await servidor.pedir('GET', '/api/config')).json.widgets;
    console.log(`Hilo principal ocupado, % del tiempo de pared; ${SEGUNDOS} s por caso`);
    console.log('caso                 ritmo  ocupado  guion  estilo  maqueta  recálculos  maquetaciones');
    for (const [nombre, tema, widgets] of casos(fabrica)) {
      for (const [orientacion, ancho, alto] of ORIENTACIONES) {
        const caso = nombre + '-' + orientacion;
        if (!caso.includes(FILTRO)) continue;
        await cambiarConfig(servidor, (c) => { c.tema = tema; c.widgets = widgets; c.orientacion = ''; });
        for (const ritmo of RITMOS) {
          const r = await medir(nav, servidor, ancho, alto, ritmo);
          console.log(`${caso.padEnd(20)} ${(ritmo + 'x').padStart(5)} ${r.ocupado.padStart(8)} ${r.guion.padStart(6)} ${r.estilo.padStart(7)} ` +
            `${r.maqueta.padStart(8)} ${String(r.estilos).padStart(11)} ${String(r.maquetas).padStart(14)}`);
        }
      }
    }
  } finally {
    await nav.cerrar();
    await servidor.cerrar();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
