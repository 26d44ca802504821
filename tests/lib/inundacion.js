'use strict';
// Clientes hostiles desde una tableta: este archivo corre dentro de su espacio de red, abre grupos de conexiones
// desde sus direcciones y las mantiene, y atiende órdenes por la entrada (un JSON por línea, un JSON de respuesta
// por línea). Fuera del espacio de red, require() da lanzarInundacion para mandarle órdenes.
//   {"abrir":"lectores","desde":[ip...],"porDireccion":50,"pedidos":4,"ruta":"/"}  piden y nunca leen la respuesta
//   {"abrir":"ociosas","desde":[ip...],"porDireccion":64}                          no piden nada
//   {"abrir":"cuerpos","desde":[ip...],"porDireccion":64,"ruta":"/api/config","largo":2097152,"esperar":true}
//       POST sin token: con "esperar" mandan las cabeceras, esperan la respuesta y luego el cuerpo igual;
//       sin él, todo seguido. Responde cuando todas acabaron.
//   {"pedir":"/","desde":ip}                                                       un GET normal, con su tiempo
//   {"contar":true}                                                                abiertas y cerradas por grupo
const net = require('node:net');
const http = require('node:http');
const readline = require('node:readline');
const { spawn } = require('node:child_process');

const v6 = (ip) => ip.includes(':');

function conectar(op, desde, zona) {
  const con = zona && v6(op.host) ? '%' + zona : '';
  return net.connect({ host: op.host + con, port: op.puerto, localAddress: desde + (v6(desde) ? con : ''), family: v6(op.host) ? 6 : 4 });
}

function anfitrion(op) { return (v6(op.host) ? '[' + op.host + ']' : op.host) + ':' + op.puerto; }

/* Conexiones de un grupo, abiertas de a pocas para no desbordar la cola de escucha. */
async function abrirGrupo(op, g, preparar) {
  const origenes = [];
  for (const d of g.desde) for (let i = 0; i < (g.porDireccion || 1); i++) origenes.push(d);
  const grupo = { abiertas: 0, conectadas: 0, cerradas: 0, errores: 0, sockets: [] };
  for (let i = 0; i < origenes.length; i += 200) {
    await Promise.all(origenes.slice(i, i + 200).map((desde) => new Promise((listo) => {
      const s = conectar(op, desde, op.zona);
      let conectada = false;
      s.once('connect', () => {
        conectada = true;
        grupo.conectadas++;
        grupo.abiertas++;
        preparar(s);
        listo();
      });
      s.on('error', () => { grupo.errores++; if (!conectada) listo(); });
      s.once('close', () => { if (conectada) { grupo.abiertas--; grupo.cerradas++; } });
      grupo.sockets.push(s);
    })));
  }
  return grupo;
}

/* Un POST sin token: la respuesta que llega, si llegó antes de mandar el cuerpo y si el cuerpo salió entero. */
function cuerpoHostil(op, g, desde, cuerpo) {
  return new Promise((resolver) => {
    const r = { estado: 0, antesDelCuerpo: false, cuerpoEntero: false };
    const s = conectar(op, desde, op.zona);
    let leido = '';
    let cuerpoMandado = false;
    let hecho = false;
    const acabar = () => { if (!hecho) { hecho = true; clearTimeout(plazo); s.destroy(); resolver(r); } };
    const plazo = setTimeout(acabar, 10000);
    const mandarCuerpo = () => {
      cuerpoMandado = true;
      s.write(cuerpo, (e) => { r.cuerpoEntero = !e; if (r.estado) acabar(); });
    };
    s.on('error', () => acabar());
    s.on('close', () => acabar());
    s.on('data', (d) => {
      leido += d.toString('latin1');
      if (!r.estado && /^HTTP\/1\.1 \d{3}/.test(leido)) {
        r.estado = Number(leido.slice(9, 12));
        r.antesDelCuerpo = !cuerpoMandado;
        if (g.esperar && !cuerpoMandado) mandarCuerpo();
        else if (r.cuerpoEntero) acabar();
      }
    });
    s.once('connect', () => {
      s.write('POST ' + g.ruta + ' HTTP/1.1\r\nHost: ' + anfitrion(op) + '\r\nContent-Type: application/json\r\nContent-Length: ' +
        cuerpo.length + '\r\n\r\n');
      if (!g.esperar) mandarCuerpo();
    });
  });
}

function pedir(op, o) {
  const inicio = Date.now();
  return new Promise((resolver) => {
    const con = op.zona && v6(op.host) ? '%' + op.zona : '';
    const r = http.request({
      host: op.host + con, family: v6(op.host) ? 6 : 4, port: op.puerto, localAddress: o.desde + (v6(o.desde) ? con : ''),
      path: o.pedir, agent: false, headers: { Host: anfitrion(op) }
    }, (res) => {
      let bytes = 0;
      res.on('data', (d) => { bytes += d.length; });
      res.on('end', () => resolver({ estado: res.statusCode, bytes, ms: Date.now() - inicio }));
    });
    r.setTimeout(10000, () => r.destroy(new Error('plazo')));
    r.on('error', (e) => resolver({ estado: 0, error: e.code || e.message, ms: Date.now() - inicio }));
    r.end();
  });
}

async function principal() {
  const op = JSON.parse(process.argv[2]);
  const grupos = [];
  const responder = (v) => process.stdout.write(JSON.stringify(v) + '\n');
  const lineas = readline.createInterface({ input: process.stdin });
  for await (const linea of lineas) {
    const o = JSON.parse(linea);
    if (o.abrir === 'lectores') {
      const peticiones = ('GET ' + o.ruta + ' HTTP/1.1\r\nHost: ' + anfitrion(op) + '\r\n\r\n').repeat(o.pedidos || 1);
      const g = await abrirGrupo(op, o, (s) => { s.write(peticiones); s.pause(); });
      grupos.push(g);
      responder({ grupo: grupos.length - 1, conectadas: g.conectadas, errores: g.errores });
    } else if (o.abrir === 'ociosas') {
      const g = await abrirGrupo(op, o, () => {});
      grupos.push(g);
      responder({ grupo: grupos.length - 1, conectadas: g.conectadas, errores: g.errores });
    } else if (o.abrir === 'cuerpos') {
      const cuerpo = Buffer.alloc(o.largo, 'x');
      const origenes = [];
      for (const d of o.desde) for (let i = 0; i < (o.porDireccion || 1); i++) origenes.push(d);
      const todos = await Promise.all(origenes.map((d) => cuerpoHostil(op, o, d, cuerpo)));
      const estados = {};
      for (const r of todos) estados[r.estado] = (estados[r.estado] || 0) + 1;
      responder({
        estados,
        antesDelCuerpo: todos.filter((r) => r.antesDelCuerpo).length,
        cuerpoEntero: todos.filter((r) => r.cuerpoEntero).length
      });
    } else if (o.pedir) {
      responder(await pedir(op, o));
    } else if (o.contar) {
      responder(grupos.map((g) => ({ abiertas: g.abiertas, cerradas: g.cerradas, errores: g.errores })));
    }
  }
  for (const g of grupos) for (const s of g.sockets) s.destroy();
}

/**
 * Arranca este archivo en el espacio de red de `tableta` contra host:puerto; `zona` es la interfaz para las IPv6 de
 * enlace local. orden(o) manda una orden y devuelve su respuesta; cerrar() suelta todas las conexiones.
 */
function lanzarInundacion(tableta, puerto, host, zona) {
  const p = spawn('ip', ['netns', 'exec', tableta.nombre, process.execPath, __filename,
    JSON.stringify({ puerto, host, zona })], { stdio: ['pipe', 'pipe', 'inherit'] });
  const fin = new Promise((r) => p.once('exit', r));
  p.stdin.on('error', () => {});  // si terminó antes de tiempo, la orden se rechaza abajo
  const lineas = readline.createInterface({ input: p.stdout });
  const esperando = [];
  lineas.on('line', (l) => { const e = esperando.shift(); if (e) e(JSON.parse(l)); });
  return {
    orden(o) {
      return new Promise((resolver, rechazar) => {
        esperando.push(resolver);
        fin.then(() => rechazar(new Error('la inundación terminó')));
        p.stdin.write(JSON.stringify(o) + '\n');
      });
    },
    async cerrar() {
      p.stdin.end();
      const t = setTimeout(() => p.kill('SIGKILL'), 10000);
      await fin;
      clearTimeout(t);
    }
  };
}

if (require.main === module) principal();
else module.exports = { lanzarInundacion };
