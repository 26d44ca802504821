'use strict';
// Arranca el servidor real de Linux en una carpeta temporal con su propio config.json.
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const http = require('node:http');
const { spawn } = require('node:child_process');
const { esperarPuerto } = require('./esperar');

const RAIZ = path.resolve(__dirname, '..', '..');
const BINARIO = process.env.ZUNEL_VIZI_BIN || path.join(RAIZ, 'build', 'zunel-vizi');

function puertoLibre() {
  return new Promise((resolver, rechazar) => {
    const s = net.createServer();
    s.on('error', rechazar);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolver(port));
    });
  });
}

/* Petición HTTP simple contra el servidor, para preparar o comprobar estados. */
function peticion(puerto, metodo, ruta, cuerpo, cabeceras, host) {
  return new Promise((resolver, rechazar) => {
    const datos = cuerpo === undefined ? null : Buffer.from(typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo));
    const r = http.request({
      host: host || '127.0.0.1', port: puerto, method: metodo, path: ruta,
      headers: Object.assign({ 'Content-Type': 'application/json' }, datos ? { 'Content-Length': datos.length } : {}, cabeceras || {})
    }, (res) => {
      const trozos = [];
      res.on('data', (t) => trozos.push(t));
      res.on('end', () => {
        const texto = Buffer.concat(trozos).toString('utf8');
        let json = null;
        try { json = JSON.parse(texto); } catch (e) { json = null; }
        resolver({ estado: res.statusCode, texto, json, cabeceras: res.headers });
      });
    });
    r.on('error', rechazar);
    if (datos) r.write(datos);
    r.end();
  });
}

/* Memoria residente (VmRSS) de un proceso, en MB. */
function memoriaResidente(pid) {
  return Number(/VmRSS:\s+(\d+) kB/.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8'))[1]) / 1024;
}

/* Sockets abiertos por un proceso: el de escucha y sus conexiones. */
function socketsAbiertos(pid) {
  let n = 0;
  for (const fd of fs.readdirSync('/proc/' + pid + '/fd')) {
    try { if (fs.readlinkSync('/proc/' + pid + '/fd/' + fd).startsWith('socket:')) n++; } catch (e) { /* ya cerrado */ }
  }
  return n;
}

/**
 * config: claves de config.json que se escriben además de `puerto` (el resto lo completa el servidor).
 * prefijo: orden que arranca el programa, como ['prlimit', '--nofile=1024:1024', '--'].
 * dir y puerto: arrancar en una carpeta ya preparada, sin escribir en ella ni borrarla al cerrar.
 * entorno: variables que se añaden al entorno del programa (p. ej. un PATH con programas de mentira).
 * host: la dirección por la que la prueba llega al programa (otro espacio de red); 127.0.0.1 si no se da.
 * binario y args: otro programa (una copia del de build/ en otra carpeta) y sus argumentos.
 */
async function arrancarServidor(opciones) {
  const op = opciones || {};
  const binario = op.binario || BINARIO;
  if (!fs.existsSync(binario)) {
    throw new Error('Falta ' + binario + ': compílalo con cmake -S . -B build && cmake --build build -j2');
  }
  const propia = !op.dir;
  const dir = op.dir || fs.mkdtempSync(path.join(os.tmpdir(), 'zv-web-'));
  const puerto = op.puerto || await puertoLibre();
  if (propia) {
    const config = Object.assign({ puerto }, op.config || {});
    fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config, null, 2));
  }
  const orden = (op.prefijo || []).concat([binario], op.args || []);
  const proceso = spawn(orden[0], orden.slice(1), {
    cwd: dir, stdio: ['pipe', 'pipe', 'pipe'], env: Object.assign({}, process.env, op.entorno || {})
  });
  let salida = '';
  proceso.stdout.on('data', (t) => { salida += t; });
  proceso.stderr.on('data', (t) => { salida += t; });
  const terminado = new Promise((r) => proceso.once('exit', r));
  try {
    await Promise.race([
      esperarPuerto(puerto, 15000, op.host),
      terminado.then((c) => { throw new Error('el servidor terminó con ' + c + ':\n' + salida); })
    ]);
  } catch (e) {
    proceso.kill('SIGKILL');
    await terminado;
    throw e;
  }
  return {
    puerto,
    dir,
    proceso,
    terminado,
    url: 'http://' + (op.host || '127.0.0.1') + ':' + puerto + '/',
    salida: () => salida,
    pedir: (metodo, ruta, cuerpo, cabeceras) => peticion(puerto, metodo, ruta, cuerpo, cabeceras, op.host),
    async cerrar() {
      if (proceso.exitCode === null && proceso.signalCode === null) {
        proceso.kill('SIGTERM');
        const t = setTimeout(() => proceso.kill('SIGKILL'), 3000);
        await terminado;
        clearTimeout(t);
      }
      if (propia) fs.rmSync(dir, { recursive: true, force: true });
    }
  };
}

module.exports = { arrancarServidor, peticion, puertoLibre, memoriaResidente, socketsAbiertos, RAIZ, BINARIO };
