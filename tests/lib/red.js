'use strict';
// Una "tableta" en la red local: un espacio de nombres de red propio unido al PC por un par veth.
const { execFileSync, spawnSync } = require('node:child_process');

let contador = 0;
const vivas = new Set();

function ip(args, ns) {
  const completo = ns ? ['netns', 'exec', ns, 'ip'].concat(args) : args;
  execFileSync('ip', completo, { stdio: ['ignore', 'ignore', 'pipe'] });
}

function puedeCrear() {
  if (typeof process.getuid === 'function' && process.getuid() !== 0) return 'hace falta ser root para crear la red de prueba';
  const r = spawnSync('ip', ['-V']);
  if (r.error) return 'falta la orden ip (iproute2)';
  return null;
}

async function crearTableta() {
  const motivo = puedeCrear();
  if (motivo) throw new Error(motivo);
  const n = (process.pid * 7 + contador++) % 16000;
  const id = String(n);
  const nombre = 'zvtab' + id;
  const vethPC = 'zvp' + id;
  const vethTab = 'zvt' + id;
  // Una /30 propia en 10.231.0.0/16 para cada tableta.
  const a = (n >> 6) % 256;
  const b = (n & 63) * 4;
  const ipPC = '10.231.' + a + '.' + (b + 1);
  const ipTableta = '10.231.' + a + '.' + (b + 2);
  spawnSync('ip', ['netns', 'del', nombre]);
  spawnSync('ip', ['link', 'del', vethPC]);
  ip(['netns', 'add', nombre]);
  vivas.add(nombre);
  ip(['link', 'add', vethPC, 'type', 'veth', 'peer', 'name', vethTab]);
  ip(['link', 'set', vethTab, 'netns', nombre]);
  ip(['addr', 'add', ipPC + '/30', 'dev', vethPC]);
  ip(['link', 'set', vethPC, 'up']);
  ip(['addr', 'add', ipTableta + '/30', 'dev', vethTab], nombre);
  ip(['link', 'set', vethTab, 'up'], nombre);
  ip(['link', 'set', 'lo', 'up'], nombre);
  return {
    nombre,
    ipPC,
    ipTableta,
    ejecutar(cmd, args, opciones) {
      return spawnSync('ip', ['netns', 'exec', nombre, cmd].concat(args || []), Object.assign({ encoding: 'utf8' }, opciones || {}));
    },
    async cerrar() {
      spawnSync('ip', ['netns', 'del', nombre]);
      spawnSync('ip', ['link', 'del', vethPC]);
      vivas.delete(nombre);
    }
  };
}

process.on('exit', () => {
  for (const nombre of vivas) spawnSync('ip', ['netns', 'del', nombre]);
});

module.exports = { crearTableta, puedeCrear };
