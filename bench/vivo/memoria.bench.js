'use strict';
// Memoria residente del programa sin flujos y con muchos abiertos (1.000 por omisión), y sus hilos.
// Uso: node bench/vivo/memoria.bench.js [flujos, 1000]
const fs = require('node:fs');
const { arrancarServidor, memoriaResidente } = require('../../tests/lib/servidor');
const { abrirFlujo } = require('../../tests/lib/eventos');

const hilos = (pid) => Number(/Threads:\s+(\d+)/.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8'))[1]);
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const n = Number(process.argv[2] || 1000);
  const servidor = await arrancarServidor();
  const pid = servidor.proceso.pid;
  const flujos = [];
  try {
    await servidor.pedir('GET', '/api/panel');
    await pausa(1000);
    const antes = { rss_mb: +memoriaResidente(pid).toFixed(1), hilos: hilos(pid) };
    for (let i = 0; i < n; i += 50) {
      const lote = [];
      for (let j = i; j < Math.min(n, i + 50); j++) lote.push(abrirFlujo(servidor.puerto));
      flujos.push(...await Promise.all(lote));
    }
    await pausa(7000);  // dos tics: cada flujo ya recibió estados
    const recibidos = flujos.filter((f) => f.de('estado').length >= 2).length;
    const con = { rss_mb: +memoriaResidente(pid).toFixed(1), hilos: hilos(pid), flujos_con_estado: recibidos };
    console.log(JSON.stringify({ banco: 'memoria con flujos abiertos', flujos: n, sin: antes, con,
      kib_por_flujo: +((con.rss_mb - antes.rss_mb) * 1024 / n).toFixed(1) }, null, 2));
  } finally {
    for (const f of flujos) f.cerrar();
    await servidor.cerrar();
  }
})().catch((e) => { console.error(e); process.exit(1); });
