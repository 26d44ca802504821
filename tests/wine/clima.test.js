'use strict';
// El programa de Windows bajo Wine, sin red: /api/clima contesta 502 «Sin conexión para el clima.»
// dentro del plazo. Todo corre en un espacio de red propio que solo tiene la interfaz local.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const wine = require('../lib/wine');

const SIN_CONEXION = '{"error":"sin_clima","mensaje":"Sin conexión para el clima."}\n';

// Dentro del espacio aislado: arranca el programa, pide el clima dos veces y escribe las medidas.
async function dentro(prefijo, salida) {
  const medidas = {};
  // Wine abre los sockets en su wineserver: tiene que nacer aquí dentro, no fuera.
  spawnSync('wineserver', ['-k'], { env: wine.entornoWine(prefijo) });
  spawnSync('wineserver', ['-w'], { env: wine.entornoWine(prefijo) });
  const exe = await wine.arrancarExe(prefijo);
  try {
    await exe.esperarPuerto();
    const medir = async () => {
      const inicio = Date.now();
      const r = await exe.pedir('GET', '/api/clima');
      return { estado: r.estado, texto: r.texto, ms: Date.now() - inicio };
    };
    // Sin red: ni siquiera se resuelve el nombre del servicio.
    medidas.sinRed = await medir();
    // El nombre apunta a un puerto local que acepta y calla: solo el plazo corta la espera.
    const mudo = net.createServer(() => {});
    await new Promise((r) => mudo.listen(443, '127.0.0.1', r));
    const hosts = path.join(exe.dir, 'hosts');
    fs.writeFileSync(hosts, '127.0.0.1 localhost\n127.0.0.1 api.open-meteo.com\n');
    const montaje = spawnSync('mount', ['--bind', hosts, '/etc/hosts']);
    if (montaje.status === 0) medidas.mudo = await medir();
    mudo.close();
  } finally {
    await exe.cerrar();
  }
  fs.writeFileSync(salida, JSON.stringify(medidas));
}

function aislamientoPosible() {
  const r = spawnSync('unshare', ['-n', '-m', 'true']);
  return !r.error && r.status === 0;
}

if (process.argv[2] === '--dentro') {
  spawnSync('ip', ['link', 'set', 'lo', 'up']);
  dentro(process.argv[3], process.argv[4]).then(() => process.exit(0), (e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  test('zunel-vizi.exe bajo Wine sin red: /api/clima contesta 502 dentro del plazo', { timeout: 300000 }, async (t) => {
    const motivo = wine.faltaWine() || (aislamientoPosible() ? null : 'no se puede crear un espacio de red propio (unshare -n -m)');
    if (motivo) return t.skip(motivo);
    const prefijo = wine.prepararPrefijo();
    t.after(() => wine.borrarPrefijo(prefijo));
    const salida = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zv-clima-wine-')), 'medidas.json');
    t.after(() => fs.rmSync(path.dirname(salida), { recursive: true, force: true }));

    const hijo = spawn('unshare', ['-n', '-m', process.execPath, __filename, '--dentro', prefijo, salida], { stdio: ['ignore', 'inherit', 'inherit'] });
    const codigo = await new Promise((r) => hijo.once('exit', r));
    assert.strictEqual(codigo, 0);
    const m = JSON.parse(fs.readFileSync(salida, 'utf8'));

    assert.strictEqual(m.sinRed.estado, 502);
    assert.strictEqual(m.sinRed.texto, SIN_CONEXION);
    assert.ok(m.sinRed.ms < 8000, 'sin red tardó ' + m.sinRed.ms + ' ms');

    assert.ok(m.mudo, 'no se pudo montar /etc/hosts en el espacio aislado');
    assert.strictEqual(m.mudo.estado, 502);
    assert.strictEqual(m.mudo.texto, SIN_CONEXION);
    assert.ok(m.mudo.ms >= 7900 && m.mudo.ms < 9500, 'con el servicio mudo tardó ' + m.mudo.ms + ' ms');
    t.diagnostic('sin red: ' + m.sinRed.ms + ' ms; servicio mudo: ' + m.mudo.ms + ' ms');
  });
}
