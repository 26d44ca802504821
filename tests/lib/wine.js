'use strict';
// Arranca zunel-vizi.exe bajo Wine en una carpeta temporal, con un WINEPREFIX propio y desechable.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { puertoLibre, peticion, RAIZ } = require('./servidor');
const { esperar } = require('./esperar');

const EXE = process.env.ZUNEL_VIZI_EXE || path.join(RAIZ, 'build-win', 'zunel-vizi.exe');

function faltaWine() {
  if (spawnSync('wine', ['--version']).error) return 'wine no está instalado';
  if (!fs.existsSync(EXE)) return 'falta ' + EXE + ' (compílalo con la cadena mingw-w64)';
  return null;
}

function entornoWine(prefijo) {
  return Object.assign({}, process.env, { WINEPREFIX: prefijo, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' });
}

// Un prefijo nuevo tarda en crearse: se prepara una vez y lo usan todos los arranques de un archivo de pruebas.
// `orden`: lo que va delante (p. ej. entrar en un espacio de red, donde quedan el wineserver y sus sockets).
function prepararPrefijo(orden) {
  const prefijo = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-wine-'));
  const o = (orden || []).concat(['wineboot', '-i']);
  spawnSync(o[0], o.slice(1), { env: entornoWine(prefijo), stdio: 'ignore', timeout: 180000 });
  return prefijo;
}

/* Con op.dir (y op.puerto) arranca en una carpeta ya preparada, sin escribir en ella ni borrarla al cerrar;
   op.entorno se añade al entorno de Wine; op.exe y op.args, otra copia del programa y sus argumentos;
   op.prefijo, la orden que lo arranca (p. ej. dentro de un espacio de red) y op.host, por dónde se le llega. */
async function arrancarExe(prefijo, opciones) {
  const op = opciones || {};
  const propia = !op.dir;
  const dir = op.dir || fs.mkdtempSync(path.join(os.tmpdir(), 'zv-exe-'));
  const puerto = op.puerto || await puertoLibre();
  if (propia) fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(Object.assign({ puerto }, op.config || {})));
  const orden = (op.prefijo || []).concat(['wine', op.exe || EXE], op.args || []);
  const proceso = spawn(orden[0], orden.slice(1), {
    cwd: dir, env: Object.assign(entornoWine(prefijo), op.entorno || {}), stdio: ['pipe', 'pipe', 'pipe'] });
  let salida = Buffer.alloc(0);
  proceso.stdout.on('data', (t) => { salida = Buffer.concat([salida, t]); });
  proceso.stderr.on('data', () => {});
  const terminado = new Promise((r) => proceso.once('exit', (codigo) => r(codigo)));
  return {
    puerto,
    dir,
    proceso,
    terminado,
    salida: () => salida.toString('utf8'),
    pedir: (metodo, ruta, cuerpo, cabeceras) => peticion(puerto, metodo, ruta, cuerpo, cabeceras, op.host),
    esperarPuerto(ms) {
      // Desde otra dirección que la de bucle hace falta token: basta con que conteste.
      const listo = (r) => r.estado === 200 || (op.host && r.estado === 401);
      return esperar(() => peticion(puerto, 'GET', '/api/panel', undefined, undefined, op.host).then(listo), ms || 120000);
    },
    esperarTexto(texto, ms) { return esperar(() => salida.toString('utf8').includes(texto), ms || 120000); },
    async cerrar() {
      if (proceso.exitCode === null) proceso.kill('SIGKILL');
      await terminado;
      if (propia) fs.rmSync(dir, { recursive: true, force: true });
    }
  };
}

const COMPILADOR = 'x86_64-w64-mingw32-g++-posix';

/* Un programa de prueba para Wine, compilado con mingw-w64; un motivo para saltar la prueba si no hay compilador. */
function compilarParaWindows(fuente, destino, bibliotecas) {
  const r = spawnSync(COMPILADOR, ['-O1', '-static', '-o', destino, fuente].concat(bibliotecas || []), { encoding: 'utf8' });
  if (r.error) return 'falta ' + COMPILADOR;
  if (r.status !== 0) throw new Error('no compila ' + path.basename(fuente) + ':\n' + r.stderr);
  return null;
}

/* Una salida de audio para Wine sin tarjeta de sonido: PulseAudio propio, con una salida nula, en una carpeta
   temporal. Devuelve el entorno que lleva a él y cómo pararlo, o un motivo si no hay PulseAudio. */
async function sonidoNulo() {
  if (spawnSync('pulseaudio', ['--version']).error) return { motivo: 'pulseaudio no está instalado' };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-pulse-'));
  const socket = path.join(dir, 'pulse', 'native');
  const proceso = spawn('pulseaudio', ['-n', '--daemonize=no', '--use-pid-file=no', '--exit-idle-time=-1',
    '--disallow-exit', '-L', 'module-null-sink sink_name=nula', '-L', 'module-native-protocol-unix'], {
    env: Object.assign({}, process.env, { XDG_RUNTIME_DIR: dir, HOME: dir }), stdio: 'ignore'
  });
  const terminado = new Promise((r) => proceso.once('exit', r));
  const cerrar = async () => {
    if (proceso.exitCode === null) proceso.kill('SIGKILL');
    await terminado;
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    await esperar(() => fs.existsSync(socket), 10000, 'PulseAudio');
  } catch (e) {
    await cerrar();
    throw e;
  }
  return { entorno: { PULSE_SERVER: 'unix:' + socket }, cerrar };
}

/* Mata todo Wine del prefijo y espera a que su wineserver salga: un wine que arranca mientras el viejo aún se
   cierra puede quedarse colgado de él. */
function pararWine(prefijo) {
  spawnSync('wineserver', ['-k'], { env: entornoWine(prefijo) });
  spawnSync('wineserver', ['-w'], { env: entornoWine(prefijo), timeout: 60000 });
}

function borrarPrefijo(prefijo) {
  pararWine(prefijo);
  fs.rmSync(prefijo, { recursive: true, force: true });
}

module.exports = {
  faltaWine, prepararPrefijo, arrancarExe, pararWine, borrarPrefijo, entornoWine, sonidoNulo, compilarParaWindows, EXE
};
