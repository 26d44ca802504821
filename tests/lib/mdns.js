'use strict';
// DNS multicast para las pruebas: preguntar por NOMBRE.local desde el espacio de red de la tableta, escuchar lo que
// pasa por el grupo y hacer de otro equipo que ya tiene el nombre. Los mensajes se escriben y leen aquí, aparte del
// programa, para no probarlo consigo mismo. Dentro de un espacio de red se corre como
//   ip netns exec NS node tests/lib/mdns.js ORDEN '{"...": ...}'
// y escribe en su salida una línea JSON por resultado.
const dgram = require('node:dgram');
const { spawn } = require('node:child_process');

const GRUPO = '224.0.0.251';
const PUERTO = 5353;
const TIPOS = { A: 1, AAAA: 28, NSEC: 47, ANY: 255 };

function nombreABytes(nombre) {
  const b = [];
  for (const e of nombre.split('.')) {
    const l = Buffer.from(e, 'utf8');
    b.push(l.length, ...l);
  }
  b.push(0);
  return b;
}

/* Una consulta: id, preguntas [{nombre, tipo, qu}] y, si se dan, respuestas conocidas o registros de autoridad. */
function consulta(o) {
  const b = [o.id >> 8 & 255, o.id & 255, 0, 0, 0, o.preguntas.length, 0, 0, 0, 0, 0, 0];
  for (const p of o.preguntas) b.push(...nombreABytes(p.nombre), 0, TIPOS[p.tipo] || p.tipo, p.qu ? 0x80 : 0, 1);
  return Buffer.from(b);
}

/* Una respuesta con registros A de `nombre` (vida en segundos), como la da un equipo que tiene el nombre. */
function respuestaA(nombre, ips, vida) {
  const b = [0, 0, 0x84, 0, 0, 0, 0, ips.length, 0, 0, 0, 0];
  for (const ip of ips) {
    b.push(...nombreABytes(nombre), 0, 1, 0x80, 1, vida >>> 24 & 255, vida >> 16 & 255, vida >> 8 & 255, vida & 255, 0, 4);
    b.push(...ip.split('.').map(Number));
  }
  return Buffer.from(b);
}

function leerNombre(buf, pos) {
  const partes = [];
  let fin = -1;
  for (let saltos = 0; saltos < 32; saltos++) {
    const l = buf[pos];
    if ((l & 0xC0) === 0xC0) {
      if (fin < 0) fin = pos + 2;
      pos = ((l & 0x3F) << 8) | buf[pos + 1];
      continue;
    }
    if (l === 0) return { nombre: partes.join('.').toLowerCase(), pos: fin < 0 ? pos + 1 : fin };
    partes.push(buf.toString('latin1', pos + 1, pos + 1 + l));
    pos += 1 + l;
  }
  throw new Error('nombre con demasiados saltos');
}

/* Lo que las pruebas miran de un mensaje: cabecera, preguntas y registros con sus datos ya legibles. */
function leerMensaje(buf) {
  const m = { id: buf.readUInt16BE(0), banderas: buf.readUInt16BE(2), preguntas: [], respuestas: [], adicionales: [] };
  const cuentas = [buf.readUInt16BE(4), buf.readUInt16BE(6), buf.readUInt16BE(8), buf.readUInt16BE(10)];
  let pos = 12;
  for (let i = 0; i < cuentas[0]; i++) {
    const n = leerNombre(buf, pos);
    m.preguntas.push({ nombre: n.nombre, tipo: buf.readUInt16BE(n.pos) });
    pos = n.pos + 4;
  }
  const secciones = [m.respuestas, [], m.adicionales];
  for (let s = 0; s < 3; s++) {
    for (let i = 0; i < cuentas[s + 1]; i++) {
      const n = leerNombre(buf, pos);
      const tipo = buf.readUInt16BE(n.pos);
      const clase = buf.readUInt16BE(n.pos + 2);
      const vida = buf.readUInt32BE(n.pos + 4);
      const largo = buf.readUInt16BE(n.pos + 8);
      const d = buf.subarray(n.pos + 10, n.pos + 10 + largo);
      let datos = d.toString('hex');
      if (tipo === 1) datos = Array.from(d).join('.');
      if (tipo === 28) datos = d.toString('hex').replace(/(.{4})(?!$)/g, '$1:');
      secciones[s].push({ nombre: n.nombre, tipo, exclusivo: (clase & 0x8000) !== 0, vida, datos });
      pos = n.pos + 10 + largo;
    }
  }
  return m;
}

function pausa(ms) { return new Promise((r) => setTimeout(r, ms)); }

/**
 * Envía `paquetes` (hex) y recoge lo que llega durante `ms`. Por defecto desde el 5353 compartido, unido al grupo;
 * con `enlazar` (una IP propia) desde esa IP y el 5353, que solo recibe lo enviado directo a ella; con
 * `desdeOtroPuerto`, desde un puerto al azar (un cliente DNS corriente). Cada llegada: {de, puerto, hex}.
 */
async function enviarYEscuchar(o) {
  const enGrupo = !o.desdeOtroPuerto && !o.enlazar;
  const s = dgram.createSocket({ type: 'udp4', reuseAddr: true });
  const llegadas = [];
  s.on('message', (b, r) => llegadas.push({ de: r.address, puerto: r.port, hex: b.toString('hex') }));
  await new Promise((r) => s.bind(o.desdeOtroPuerto ? 0 : PUERTO, o.enlazar, r));
  if (enGrupo) s.addMembership(GRUPO);
  process.stderr.write('escuchando\n');
  for (const p of o.paquetes) {
    s.send(Buffer.from(p, 'hex'), PUERTO, o.destino || GRUPO);
    await pausa(o.entre || 0);
  }
  await pausa(o.ms);
  s.close();
  return llegadas;
}

/* Otro equipo con `nombre`: contesta cada pregunta por él con sus direcciones, hasta que lo matan. */
async function rival(o) {
  const s = dgram.createSocket({ type: 'udp4', reuseAddr: true });
  await new Promise((r) => s.bind(PUERTO, r));
  s.addMembership(GRUPO);
  s.on('message', (b) => {
    let m;
    try { m = leerMensaje(b); } catch (e) { return; }
    if (m.banderas & 0x8000) return;
    if (m.preguntas.some((p) => p.nombre === o.nombre)) s.send(respuestaA(o.nombre, o.ips, 120), PUERTO, GRUPO);
  });
  console.log(JSON.stringify({ listo: true }));
}

if (require.main === module) {
  const [orden, arg] = process.argv.slice(2);
  const o = JSON.parse(arg || '{}');
  if (orden === 'enviar') enviarYEscuchar(o).then((l) => console.log(JSON.stringify(l)));
  else if (orden === 'rival') rival(o);
  else throw new Error('orden desconocida: ' + orden);
}

/* Desde fuera: lo mismo dentro del espacio de red `ns`. `alEscuchar` se llama cuando ya escucha. */
function enviarEn(ns, o, alEscuchar) {
  return new Promise((resolver, rechazar) => {
    const p = spawn('ip', ['netns', 'exec', ns, process.execPath, __filename, 'enviar', JSON.stringify(o)]);
    let salida = '';
    let errores = '';
    p.stdout.on('data', (t) => { salida += t; });
    p.stderr.on('data', (t) => {
      errores += t;
      if (alEscuchar && errores.includes('escuchando\n')) {
        alEscuchar();
        alEscuchar = null;
      }
    });
    p.on('exit', (c) => (c === 0 ? resolver(JSON.parse(salida).map((l) => Object.assign(l, { m: leerSeguro(l.hex) })))
      : rechazar(new Error('mdns.js terminó con ' + c + ': ' + errores))));
  });
}

/* Escucha el grupo `ms` en `ns`: devuelve, ya escuchando, la promesa de lo oído. */
function escucharEn(ns, ms) {
  return new Promise((listo) => {
    const fin = enviarEn(ns, { paquetes: [], ms }, () => listo({ fin }));
  });
}

function leerSeguro(hex) {
  try { return leerMensaje(Buffer.from(hex, 'hex')); } catch (e) { return null; }
}

/* Las respuestas de `de` que traen registros de `nombre` (con vida > 0 salvo que se pida la despedida). */
function registrosDe(llegadas, de, nombre, tipo) {
  const r = [];
  for (const l of llegadas) {
    if (l.de !== de || !l.m || !(l.m.banderas & 0x8000)) continue;
    for (const x of l.m.respuestas) if (x.nombre === nombre && (!tipo || x.tipo === TIPOS[tipo])) r.push(Object.assign({ puerto: l.puerto, id: l.m.id }, x));
  }
  return r;
}

/* El resolvedor de la prueba: la dirección IPv4 que da el nombre al preguntarlo por el grupo, o null. */
async function resolver(ns, nombre, ms) {
  const l = await enviarEn(ns, { paquetes: [consulta({ id: 0, preguntas: [{ nombre, tipo: 'A' }] }).toString('hex')], ms: ms || 700 });
  for (const x of l) {
    if (!x.m || !(x.m.banderas & 0x8000)) continue;
    const a = x.m.respuestas.find((r) => r.nombre === nombre && r.tipo === 1 && r.vida > 0);
    if (a) return a.datos;
  }
  return null;
}

/* Arranca el rival dentro de `ns` y espera a que escuche. */
function arrancarRival(ns, nombre, ips) {
  return new Promise((resolver, rechazar) => {
    const p = spawn('ip', ['netns', 'exec', ns, process.execPath, __filename, 'rival', JSON.stringify({ nombre, ips })]);
    p.stdout.once('data', () => resolver({ cerrar: () => new Promise((r) => { p.once('exit', r); p.kill('SIGKILL'); }) }));
    p.once('exit', (c) => rechazar(new Error('el rival terminó con ' + c)));
  });
}

module.exports = { consulta, respuestaA, leerMensaje, enviarEn, escucharEn, registrosDe, resolver, arrancarRival, TIPOS, GRUPO };
