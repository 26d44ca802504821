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

/**
 * extras.ipv4: direcciones IPv4 de más para la tableta (10.232.x.y, con su ruta desde el PC);
 * extras.ipv6: direcciones IPv6 de enlace local de más (fe80::b:n). El PC tiene fe80::a:1 en su lado.
 */
async function crearTableta(extras) {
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
  const ex = extras || {};
  const ipv4 = [];
  const ipv6 = [];
  if (ex.ipv4) {
    const red = '10.232.' + a + '.';
    ip(['route', 'add', red + '0/24', 'dev', vethPC]);
    for (let i = 1; i <= ex.ipv4; i++) ipv4.push(red + i);
    for (const dir of ipv4) ip(['addr', 'add', dir + '/32', 'dev', vethTab], nombre);
  }
  let ip6PC = null;
  if (ex.ipv6) {
    ip6PC = 'fe80::a:1';
    ip(['-6', 'addr', 'add', ip6PC + '/64', 'dev', vethPC, 'nodad']);
    for (let i = 1; i <= ex.ipv6; i++) ipv6.push('fe80::b:' + i.toString(16));
    for (const dir of ipv6) ip(['-6', 'addr', 'add', dir + '/64', 'dev', vethTab, 'nodad'], nombre);
  }
  return {
    nombre,
    ipPC,
    ipTableta,
    ipv4,
    ipv6,
    ip6PC,
    interfaz: vethTab,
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

/**
 * Un PC con su tableta, cada uno en su espacio de red: el programa y el navegador del PC corren dentro del primero y
 * solo ven sus direcciones. La red local con la tableta es la primera; la segunda une el PC con la máquina de pruebas,
 * que llega al programa por pc.ipPrueba. Cada uno sale por defecto por la red local, como en casa: el multicast también.
 */
async function crearRedLocal() {
  const motivo = puedeCrear();
  if (motivo) throw new Error(motivo);
  const n = (process.pid * 7 + contador++) % 16000;
  const id = String(n);
  const a = (n >> 6) % 256;
  const b = (n & 63) * 4;
  const pc = { nombre: 'zvpc' + id, ip: '10.233.' + a + '.' + (b + 1), ipPrueba: '10.234.' + a + '.' + (b + 2) };
  const tableta = { nombre: 'zvtab' + id, ipPC: pc.ip, ipTableta: '10.233.' + a + '.' + (b + 2) };
  const ipPrueba = '10.234.' + a + '.' + (b + 1);
  const enlaces = { lanPC: 'zvl' + id, lanTab: 'zvm' + id, pruebaPC: 'zvq' + id, prueba: 'zvr' + id };
  for (const ns of [pc.nombre, tableta.nombre]) spawnSync('ip', ['netns', 'del', ns]);
  for (const e of Object.values(enlaces)) spawnSync('ip', ['link', 'del', e]);
  for (const ns of [pc.nombre, tableta.nombre]) {
    ip(['netns', 'add', ns]);
    vivas.add(ns);
    ip(['link', 'set', 'lo', 'up'], ns);
  }
  ip(['link', 'add', enlaces.lanPC, 'type', 'veth', 'peer', 'name', enlaces.lanTab]);
  ip(['link', 'set', enlaces.lanPC, 'netns', pc.nombre]);
  ip(['link', 'set', enlaces.lanTab, 'netns', tableta.nombre]);
  ip(['addr', 'add', pc.ip + '/30', 'dev', enlaces.lanPC], pc.nombre);
  ip(['link', 'set', enlaces.lanPC, 'up'], pc.nombre);
  ip(['addr', 'add', tableta.ipTableta + '/30', 'dev', enlaces.lanTab], tableta.nombre);
  ip(['link', 'set', enlaces.lanTab, 'up'], tableta.nombre);
  ip(['link', 'add', enlaces.prueba, 'type', 'veth', 'peer', 'name', enlaces.pruebaPC]);
  ip(['link', 'set', enlaces.pruebaPC, 'netns', pc.nombre]);
  ip(['addr', 'add', ipPrueba + '/30', 'dev', enlaces.prueba]);
  ip(['link', 'set', enlaces.prueba, 'up']);
  ip(['addr', 'add', pc.ipPrueba + '/30', 'dev', enlaces.pruebaPC], pc.nombre);
  ip(['link', 'set', enlaces.pruebaPC, 'up'], pc.nombre);
  ip(['route', 'add', 'default', 'dev', enlaces.lanPC], pc.nombre);
  ip(['route', 'add', 'default', 'dev', enlaces.lanTab], tableta.nombre);
  pc.interfaz = enlaces.lanPC;
  tableta.interfaz = enlaces.lanTab;
  for (const o of [pc, tableta]) {
    o.ejecutar = (cmd, args, opciones) =>
      spawnSync('ip', ['netns', 'exec', o.nombre, cmd].concat(args || []), Object.assign({ encoding: 'utf8' }, opciones || {}));
  }
  let cambios = 0;
  return {
    pc,
    tableta,
    /* El router da al PC otra dirección, en otra red: la tableta también recibe una en ella. Sin hueco sin dirección. */
    cambiarDireccionPC() {
      cambios++;
      const red = '10.' + (235 + cambios) + '.' + a + '.';
      const nueva = red + (b + 1);
      ip(['addr', 'add', red + (b + 2) + '/30', 'dev', enlaces.lanTab], tableta.nombre);
      ip(['addr', 'add', nueva + '/30', 'dev', enlaces.lanPC], pc.nombre);
      ip(['addr', 'del', pc.ip + '/30', 'dev', enlaces.lanPC], pc.nombre);
      pc.ip = nueva;
      tableta.ipPC = nueva;
      return nueva;
    },
    async cerrar() {
      for (const ns of [tableta.nombre, pc.nombre]) {
        spawnSync('ip', ['netns', 'del', ns]);
        vivas.delete(ns);
      }
      spawnSync('ip', ['link', 'del', enlaces.prueba]);
    }
  };
}

process.on('exit', () => {
  for (const nombre of vivas) spawnSync('ip', ['netns', 'del', nombre]);
});

module.exports = { crearTableta, crearRedLocal, puedeCrear };
