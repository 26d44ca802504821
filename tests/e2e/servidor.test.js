'use strict';
// El servidor real con sus plazos de producción.
const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const { arrancarServidor } = require('../lib/servidor');
const { ocuparPuerto } = require('../lib/copias');
const { esperar } = require('../lib/esperar');

/* El puerto contesta antes de que la salida del cartel llegue por su tubería. */
async function conCartel(s) {
  await esperar(() => s.salida().includes('PIN para conectar el iPad:'), 5000, 'el cartel');
  return s;
}

test('un cuerpo que llega gota a gota se corta a los 15 s', { timeout: 60000 }, async (t) => {
  const servidor = await arrancarServidor();
  t.after(() => servidor.cerrar());
  const inicio = Date.now();
  const fin = await new Promise((resolver) => {
    const s = net.connect(servidor.puerto, '127.0.0.1', () => {
      s.write('POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n');
      const goteo = setInterval(() => s.write('a'), 500);
      s.on('close', () => { clearInterval(goteo); resolver(Date.now()); });
      s.on('error', () => {});
    });
  });
  const segundos = (fin - inicio) / 1000;
  assert.ok(segundos >= 14.5 && segundos < 18, 'cortado a los ' + segundos + ' s');
  // Y el servidor sigue atendiendo.
  assert.strictEqual((await servidor.pedir('GET', '/api/panel')).estado, 200);
});

test('arranque en Linux: cartel, PIN fijo o al azar, y puerto ocupado por otro programa', async (t) => {
  const { spawn } = require('node:child_process');
  const fs = require('node:fs');
  const path = require('node:path');
  const { BINARIO } = require('../lib/servidor');
  const fijo = await conCartel(await arrancarServidor({ config: { pin: '0042' } }));
  t.after(() => fijo.cerrar());
  assert.ok(fijo.salida().includes('  PIN para conectar el iPad:  0042\n'), fijo.salida());
  // Un PIN fijo que el teclado de la tableta no puede escribir no vale: uno al azar, y se dice por qué.
  const letras = await conCartel(await arrancarServidor({ config: { pin: 'ab12' } }));
  t.after(() => letras.cerrar());
  assert.match(letras.salida(), /^El PIN fijo de config.json no son cuatro cifras; en esta sesión se usa uno al azar.\n/);
  assert.match(letras.salida(), /PIN para conectar el iPad: {2}\d{4}\n/);

  const pines = [];
  for (const pin of ['', '12345']) {
    const s = await conCartel(await arrancarServidor({ config: { pin } }));
    pines.push(/PIN para conectar el iPad: {2}(\d{4})\n/.exec(s.salida())[1]);
    await s.cerrar();
  }
  assert.strictEqual(pines.length, 2);

  // Otro programa en el puerto, que calla: las tres líneas del fallo y espera a Enter.
  const ajeno = await ocuparPuerto('callado');
  t.after(() => ajeno.cerrar());
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'zv-ocupado-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto: ajeno.puerto }));
  const segundo = spawn(BINARIO, [], { cwd: dir, stdio: ['pipe', 'pipe', 'inherit'] });
  let salida = '';
  segundo.stdout.on('data', (d) => { salida += d; });
  const codigo = new Promise((r) => segundo.once('exit', r));
  while (!salida.includes('Pulsa Enter para salir.\n')) await new Promise((r) => setTimeout(r, 50));
  assert.match(salida, /ciérrala\.\n\nNo se pudo iniciar\. ¿Ya hay otro ZUNEL Vizi abierto o el puerto está ocupado\?\nlisten tcp :\d+: Address already in use\nPulsa Enter para salir\.\n$/);
  await new Promise((r) => setTimeout(r, 300));
  assert.strictEqual(segundo.exitCode, null, 'espera a Enter');
  segundo.stdin.end();
  assert.strictEqual(await codigo, 1);
});

test('sin azar seguro no hay PIN ni secreto adivinables: sale con 1', async (t) => {
  const { spawnSync } = require('node:child_process');
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const { BINARIO } = require('../lib/servidor');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-azar-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Una getrandom que siempre falla, cargada por delante de la de libc.
  fs.writeFileSync(path.join(dir, 'sin_azar.c'),
    '#include <errno.h>\n#include <sys/types.h>\nssize_t getrandom(void *b, size_t n, unsigned f) { (void)b; (void)n; (void)f; errno = EIO; return -1; }\n');
  const cc = spawnSync('cc', ['-shared', '-fPIC', '-o', path.join(dir, 'sin_azar.so'), path.join(dir, 'sin_azar.c')]);
  if (cc.status !== 0) return t.skip('no hay compilador de C');
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto: 1, pin: '' }));
  const r = spawnSync(BINARIO, [], { cwd: dir, encoding: 'utf8', input: '', env: Object.assign({}, process.env, { LD_PRELOAD: path.join(dir, 'sin_azar.so') }) });
  assert.strictEqual(r.status, 1);
  assert.match(r.stdout, /No se pudo obtener un número aleatorio seguro del sistema/);
  assert.ok(!r.stdout.includes('PIN para conectar'), r.stdout);
  assert.ok(!fs.existsSync(path.join(dir, '.vevodivuz-secreto')));
});

/* Conexiones TCP abiertas que no piden nada, como las que puede abrir cualquiera de la red. */
async function abrirOciosas(puerto, n) {
  const abiertas = [];
  for (let i = 0; i < n; i++) {
    abiertas.push(await new Promise((resolver) => {
      const s = net.connect(puerto, '127.0.0.1', () => resolver(s));
      s.on('error', () => resolver(s));
    }));
  }
  return abiertas;
}

function hilos(pid) {
  return Number(/Threads:\s+(\d+)/.exec(require('node:fs').readFileSync('/proc/' + pid + '/status', 'utf8'))[1]);
}

test('con 1024 descriptores y 1500 conexiones ociosas un cliente nuevo entra', { timeout: 60000 }, async (t) => {
  const servidor = await arrancarServidor({ prefijo: ['prlimit', '--nofile=1024:1024', '--'] });
  t.after(() => servidor.cerrar());
  assert.strictEqual((await servidor.pedir('GET', '/api/panel')).estado, 200);
  const antes = hilos(servidor.proceso.pid);
  const ociosas = await abrirOciosas(servidor.puerto, 1500);
  t.after(() => ociosas.forEach((s) => s.destroy()));
  for (let i = 0; i < 3; i++) {
    const r = await servidor.pedir('GET', '/api/panel');
    assert.strictEqual(r.estado, 200, 'petición ' + i);
  }
  assert.strictEqual(servidor.proceso.exitCode, null, 'el programa sigue vivo');
  assert.strictEqual(hilos(servidor.proceso.pid), antes, 'las conexiones ociosas no llevan hilo');
  assert.ok(!servidor.salida().includes('No se pudo iniciar'), servidor.salida());
});
