'use strict';
// El programa de Linux al iniciar sesión: la entrada de autostart sigue a "abrir_al_iniciar", su Exec lo arranca
// en segundo plano, y una segunda copia deja paso a la que ya atiende.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { arrancarServidor, puertoLibre, peticion, BINARIO } = require('../lib/servidor');
const { esperar, esperarPuerto } = require('../lib/esperar');
const { ocuparPuerto, programaQueAnota, correrHastaSalir } = require('../lib/copias');

/* Una carpeta con una copia del programa y su config.json, como la que hace el usuario. */
function carpetaConPrograma(raiz, nombre, config) {
  const dir = path.join(raiz, nombre);
  fs.mkdirSync(dir, { recursive: true });
  const programa = path.join(dir, 'zunel-vizi');
  fs.copyFileSync(BINARIO, programa);
  fs.chmodSync(programa, 0o755);
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config));
  return { dir, programa };
}

async function guardarInicio(servidor, valor) {
  const cfg = (await servidor.pedir('GET', '/api/config')).json;
  cfg.abrir_al_iniciar = valor;
  return servidor.pedir('POST', '/api/config', cfg);
}

/* Los procesos de este programa: el que arranca el lanzador no es hijo de la prueba. */
function procesosDe(programa) {
  return fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
    try { return fs.readlinkSync('/proc/' + p + '/exe') === programa; } catch (e) { return false; }
  }).map(Number);
}

test('la entrada de autostart sigue al ajuste y su Exec arranca el programa en segundo plano', { timeout: 90000 }, async (t) => {
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-inicio-'));
  t.after(() => fs.rmSync(raiz, { recursive: true, force: true }));
  const casa = path.join(raiz, 'casa');
  const xdg = path.join(casa, 'config de prueba');
  fs.mkdirSync(casa);
  const entrada = path.join(xdg, 'autostart', 'zunel-vizi.desktop');
  const entorno = { HOME: casa, XDG_CONFIG_HOME: xdg };
  // Lo que la orden Exec tiene que citar: comillas, $, `, \, %, blancos y letras de fuera del ASCII.
  const puerto = await puertoLibre();
  const a = carpetaConPrograma(raiz, 'Mi "panel" $HOME `x` \\ 100% ñandú', { puerto, pin: '1234' });

  const primero = await arrancarServidor({ dir: a.dir, puerto, binario: a.programa, entorno });
  t.after(() => primero.cerrar());
  // Con el ajuste siempre apagado, guardar no toca la carpeta del usuario: ni una entrada que ya estaba.
  fs.mkdirSync(path.dirname(entrada), { recursive: true });
  fs.writeFileSync(entrada, 'de otro\n');
  let r = await guardarInicio(primero, false);
  assert.deepStrictEqual([r.estado, r.json.avisos], [200, []]);
  assert.strictEqual(fs.readFileSync(entrada, 'utf8'), 'de otro\n');
  r = await guardarInicio(primero, true);
  assert.deepStrictEqual([r.estado, r.json.avisos], [200, []]);
  const texto = fs.readFileSync(entrada, 'utf8');
  assert.match(texto, /^\[Desktop Entry\]\nType=Application\nName=ZUNEL Vizi\n/);
  // Con un % en la ruta va env delante: GLib busca el programa sin deshacer el %%.
  assert.ok(texto.includes('\nExec=/usr/bin/env "' + a.dir.replace(/\\/g, '\\\\\\\\').replace(/["`$]/g, '\\\\$&')
    .replace(/%/g, '%%') + '/zunel-vizi" --segundo-plano\n'), texto);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(a.dir, 'config.json'), 'utf8')).abrir_al_iniciar, true);

  r = await guardarInicio(primero, false);
  assert.deepStrictEqual([r.estado, r.json.avisos], [200, []]);
  assert.ok(!fs.existsSync(entrada), 'quitada');
  r = await guardarInicio(primero, false);
  assert.deepStrictEqual([r.estado, r.json.avisos], [200, []], 'apagado otra vez no hace nada');

  // Un lanzador de verdad lee el Exec: arranca el programa de esa carpeta en segundo plano, sin terminal.
  r = await guardarInicio(primero, true);
  await primero.cerrar();
  // Sin tuberías: el programa lanzado las heredaría y spawnSync esperaría a que terminara.
  const lanzado = spawnSync('gio', ['launch', entrada], { env: Object.assign({}, process.env, entorno), stdio: 'ignore' });
  if (lanzado.error) return t.skip('falta gio (libglib2.0-bin)');
  t.after(() => procesosDe(a.programa).forEach((pid) => process.kill(pid, 'SIGKILL')));
  await esperarPuerto(puerto, 15000);
  assert.strictEqual((await peticion(puerto, 'GET', '/api/quien')).json.nombre, 'ZUNEL Vizi');
  const [pid] = procesosDe(a.programa);
  assert.ok(pid, 'el proceso arrancado por el lanzador');
  assert.deepStrictEqual(fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8').split('\0').slice(1, -1), ['--segundo-plano']);
  assert.strictEqual(fs.readlinkSync('/proc/' + pid + '/cwd'), a.dir, 'trabaja en la carpeta del programa');
  process.kill(pid, 'SIGTERM');
  await esperar(() => procesosDe(a.programa).length === 0, 5000, 'que termine');

  // Movido a otra carpeta: al arrancar con el ajuste puesto, la entrada pasa a apuntar aquí.
  const b = carpetaConPrograma(raiz, 'movido', { puerto, abrir_al_iniciar: true });
  const movido = await arrancarServidor({ dir: b.dir, puerto, binario: b.programa, entorno });
  t.after(() => movido.cerrar());
  // El puerto escucha antes de que el programa revise la entrada; la primera respuesta llega después.
  await peticion(puerto, 'GET', '/api/quien');
  assert.ok(fs.readFileSync(entrada, 'utf8').includes('\nExec="' + b.dir + '/zunel-vizi" --segundo-plano\n'));
  await movido.cerrar();
  // La que ya apunta bien no se reescribe.
  const antigua = new Date(2020, 0, 1);
  fs.utimesSync(entrada, antigua, antigua);
  const otraVez = await arrancarServidor({ dir: b.dir, puerto, binario: b.programa, entorno });
  t.after(() => otraVez.cerrar());
  await peticion(puerto, 'GET', '/api/quien');
  assert.strictEqual(fs.statSync(entrada).mtimeMs, antigua.getTime());

  // Sin poder escribirla, el guardado vale igual y lo dice en sus avisos.
  fs.rmSync(path.join(xdg, 'autostart'), { recursive: true });
  fs.writeFileSync(path.join(xdg, 'autostart'), 'no es una carpeta');
  r = await guardarInicio(otraVez, true);
  assert.strictEqual(r.estado, 200);
  assert.match(r.json.avisos.join('\n'), /^No se pudo preparar el arranque al iniciar sesión: .+/);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(b.dir, 'config.json'), 'utf8')).abrir_al_iniciar, true);
});

test('una segunda copia deja paso a la que atiende, de cualquier carpeta', { timeout: 60000 }, async (t) => {
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-segunda-'));
  t.after(() => fs.rmSync(raiz, { recursive: true, force: true }));
  const navegador = programaQueAnota('xdg-open');
  t.after(() => navegador.borrar());
  const puerto = await puertoLibre();
  const primero = await arrancarServidor({ config: { pin: '1234' }, puerto });
  t.after(() => primero.cerrar());
  const b = carpetaConPrograma(raiz, 'otra carpeta', { puerto });
  const entorno = Object.assign({}, process.env, { PATH: navegador.path });

  const aMano = await correrHastaSalir([b.programa], { cwd: b.dir, env: entorno }).fin;
  assert.deepStrictEqual([aMano.codigo, aMano.salida, aMano.errores], [0, '', '']);
  t.diagnostic('la segunda copia salió a los ' + aMano.ms + ' ms');
  // El navegador de mentira anota por su cuenta: la copia no espera a que acabe.
  await esperar(() => navegador.leidos() === 'http://localhost:' + puerto + '/configurar\n', 10000, 'abre la configuración de la otra');

  const deFondo = await correrHastaSalir([b.programa, '--segundo-plano'], { cwd: raiz, env: entorno }).fin;
  assert.deepStrictEqual([deFondo.codigo, deFondo.salida, deFondo.errores], [0, '', '']);
  assert.strictEqual(navegador.leidos().split('\n').length, 2, 'en segundo plano no abre nada');
  assert.strictEqual((await primero.pedir('GET', '/api/panel')).estado, 200, 'la primera sigue atendiendo');
});

test('con otro programa en el puerto, en segundo plano dice por qué en la salida de errores y sale con 1', { timeout: 60000 }, async (t) => {
  for (const tipo of ['callado', 'http404', 'otraFirma']) {
    const ajeno = await ocuparPuerto(tipo);
    t.after(() => ajeno.cerrar());
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-ajeno-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const c = carpetaConPrograma(dir, '.', { puerto: ajeno.puerto });
    // Nadie cierra su entrada: si esperara a Enter, no saldría.
    const r = await correrHastaSalir([c.programa, '--segundo-plano'], { cwd: os.tmpdir() }).fin;
    assert.strictEqual(r.codigo, 1, tipo);
    assert.match(r.salida, /ciérrala\.\n\n$/, tipo + ': el cartel, como siempre');
    assert.match(r.errores, /^No se pudo iniciar\. ¿Ya hay otro ZUNEL Vizi abierto o el puerto está ocupado\?\nlisten tcp :\d+: Address already in use\n$/, tipo);
    await ajeno.cerrar();
  }
});
