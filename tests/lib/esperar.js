'use strict';
// Esperas de las pruebas: una pausa, una condición que se cumple y un puerto que se abre.
const net = require('node:net');

function pausa(ms) { return new Promise((r) => setTimeout(r, ms)); }

/* Repite `condicion` (puede ser async) hasta que dé un valor verdadero, que devuelve. */
async function esperar(condicion, ms, que, cada) {
  const limite = Date.now() + (ms || 10000);
  for (;;) {
    let v;
    try { v = await condicion(); } catch (e) { v = undefined; }
    if (v) return v;
    if (Date.now() > limite) throw new Error('tiempo agotado' + (que ? ': ' + que : ''));
    await pausa(cada || 50);
  }
}

async function esperarPuerto(puerto, ms, host) {
  return esperar(() => new Promise((r) => {
    const c = net.connect(puerto, host || '127.0.0.1');
    c.once('connect', () => { c.destroy(); r(true); });
    c.once('error', () => { c.destroy(); r(false); });
  }), ms, 'el puerto ' + puerto + ' no se abrió');
}

module.exports = { pausa, esperar, esperarPuerto };
