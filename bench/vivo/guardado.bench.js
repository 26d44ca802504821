'use strict';
// Un guardado en el PC hasta que la página de la tableta lo muestra, por la red de espacios de nombres: p50 y p95
// con el flujo, y unas pocas medidas con los sondeos de antes para comparar.
// Uso: node bench/vivo/guardado.bench.js [veces con flujo, 40] [veces con sondeos, 6]   (como root)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const red = require('../../tests/lib/red');
const { arrancarServidor } = require('../../tests/lib/servidor');
const { chromiumEnTableta } = require('../../tests/lib/configurar');
const { percentiles, panelAbierto } = require('./comun');

async function medir(p, servidor, veces) {
  const tiempos = [];
  const cfg = (await servidor.pedir('GET', '/api/config')).json;
  for (let i = 0; i < veces; i++) {
    cfg.titulo = 'Banco ' + Date.now() + ' ' + i;
    const espera = p.waitForFunction((t) => document.getElementById('titulo-panel').textContent === t, cfg.titulo,
      { polling: 'raf', timeout: 20000 });
    const t0 = process.hrtime.bigint();
    const r = await servidor.pedir('POST', '/api/config', cfg);
    if (r.estado !== 200) throw new Error(r.texto);
    await espera;
    tiempos.push(Number(process.hrtime.bigint() - t0) / 1e6);
    await new Promise((res) => setTimeout(res, 150 + Math.random() * 300));
  }
  return percentiles(tiempos);
}

(async () => {
  const conFlujo = Number(process.argv[2] || 40);
  const conSondeos = Number(process.argv[3] || 6);
  const servidor = await arrancarServidor({ config: { pin: '1357' } });
  const tableta = await red.crearTableta();
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-banco-'));
  const nav = await chromiumEnTableta(tableta, carpeta);
  try {
    const base = 'http://' + tableta.ipPC + ':' + servidor.puerto + '/';
    const entrar = await nav.pagina(800, 600);
    await entrar.goto(base);
    const r = await entrar.request.post(base + 'api/login', { data: { pin: '1357' } });
    const token = (await r.json()).token;
    await entrar.evaluate((t) => localStorage.setItem('vevodivuz_token', t), token);
    await entrar.close();
    const resultado = {};
    const p = await panelAbierto(nav, base, false);
    resultado.flujo = await medir(p, servidor, conFlujo);
    await p.close();
    if (conSondeos) {
      const q = await panelAbierto(nav, base, true);
      resultado.sondeos = await medir(q, servidor, conSondeos);
      await q.close();
    }
    console.log(JSON.stringify({ banco: 'guardado hasta la tableta (ms)', ...resultado }, null, 2));
  } finally {
    await nav.cerrar();
    await tableta.cerrar();
    await servidor.cerrar();
    fs.rmSync(carpeta, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
