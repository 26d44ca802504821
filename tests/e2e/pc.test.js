'use strict';
// El control y el estado del PC en el servidor de Linux de verdad. Los ayudantes del
// escritorio (wpctl, playerctl, xdg-open...) son guiones falsos en un PATH propio que
// apuntan cómo los llamaron: ninguna prueba toca el sonido, la pantalla ni la sesión.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { puertoLibre, peticion, BINARIO } = require('../lib/servidor');
const { esperar } = require('../lib/esperar');

const AYUDANTES = ['wpctl', 'playerctl', 'loginctl', 'xdg-open', 'spectacle', 'xset'];
const APUNTAR = '#!/bin/sh\nl=${0##*/}\nfor a in "$@"; do l="$l [$a]"; done\nprintf \'%s\\n\' "$l" >> "$ZV_REGISTRO"\n';
// Sin programas externos: el PATH de la prueba solo tiene los ayudantes falsos.
const MARCAR = '#!/bin/sh\n{ pwd; for a in "$@"; do printf \'[%s]\\n\' "$a"; done; } > marca\n: > lista\n';


function leerSiHay(ruta) {
  try { return fs.readFileSync(ruta, 'utf8'); } catch (e) { return null; }
}

// Hijos del servidor que terminaron y nadie recogió.
function zombis(pid) {
  let n = 0;
  for (const e of fs.readdirSync('/proc')) {
    const texto = leerSiHay('/proc/' + e + '/stat');
    if (!texto) continue;
    const campos = texto.slice(texto.lastIndexOf(')') + 2).split(' ');
    if (campos[0] === 'Z' && Number(campos[1]) === pid) n++;
  }
  return n;
}

async function arrancar(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-pc-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const bin = path.join(dir, 'bin');
  const casa = path.join(dir, 'casa');
  const programas = path.join(casa, 'mis programas');
  fs.mkdirSync(bin);
  fs.mkdirSync(programas, { recursive: true });
  for (const a of AYUDANTES) fs.writeFileSync(path.join(bin, a), APUNTAR, { mode: 0o755 });
  fs.writeFileSync(path.join(programas, 'marcar.sh'), MARCAR, { mode: 0o755 });
  const registro = path.join(dir, 'registro');
  const puerto = await puertoLibre();
  const acceso = (id, nombre, tipo, target, args) =>
    ({ id, tipo: 'acceso', nombre, visible: false, x: 0, y: 0, w: 1, h: 1, tipo_acceso: tipo, target, args });
  const config = {
    puerto,
    ciudad: 'Cali',
    widgets: [
      acceso('script', 'Marcar', 'programa', path.join(programas, 'marcar.sh'), ['a b', '', '$HOME', '"c" \\d', 'ñ']),
      acceso('relativo', 'Relativo', 'programa', path.join('casa', 'mis programas', 'marcar.sh'), ['r']),
      acceso('web', 'Web', 'url', 'https://ejemplo.org/?q=a b&x=<1>'),
      acceso('casa', 'Casa', 'carpeta', ''),
      { id: 'escena', tipo: 'escena', nombre: 'E', visible: true, x: 0, y: 0, w: 2, h: 2,
        opciones: { extras: [{ id: 'caja', tipo: 'acceso', tipo_acceso: 'programa', nombre: 'Caja',
          target: '$HOME/mis programas/marcar.sh', buscar: [3, 'x'] }] } }
    ]
  };
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config));
  const env = { PATH: bin, HOME: casa, ZV_REGISTRO: registro, LANG: 'C.UTF-8' };
  const proceso = spawn(BINARIO, [], { cwd: dir, env, stdio: ['pipe', 'ignore', 'ignore'] });
  t.after(() => proceso.kill('SIGKILL'));
  await esperar(() => fs.existsSync(path.join(dir, '.vevodivuz-secreto')), 15000);
  for (let i = 0; i < 200; i++) {
    try { await peticion(puerto, 'GET', '/api/panel'); break; } catch (e) { await new Promise((r) => setTimeout(r, 25)); }
  }
  return {
    proceso, casa, programas, registro,
    pedir: (metodo, ruta, cuerpo, cabeceras) => peticion(puerto, metodo, ruta, cuerpo, cabeceras),
    // Las lecturas del volumen que trae "/api/estado" van aparte y a su hora: no son acciones.
    lineas: () => (leerSiHay(registro) || '').split('\n').filter((l) => l && !l.startsWith('wpctl [get-volume]'))
  };
}

test('control y estado del PC en el servidor de Linux', { timeout: 120000 }, async (t) => {
  if (!fs.existsSync(BINARIO)) return t.skip('falta ' + BINARIO);
  const s = await arrancar(t);
  const accion = (cuerpo, cabeceras) => s.pedir('POST', '/api/accion', cuerpo, cabeceras);

  await t.test('"/api/estado": la primera carga es 0 y las lecturas casan con /proc', async () => {
    const r = await s.pedir('GET', '/api/estado');
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.json.cpu, 0);
    const total = Number(/MemTotal:\s+(\d+) kB/.exec(fs.readFileSync('/proc/meminfo', 'utf8'))[1]) * 1024;
    assert.strictEqual(r.json.ram_total_gb, total * 9.313225746154785e-10);
    const arranque = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
    assert.ok(Math.abs(r.json.uptime_seg - arranque) <= 2, r.json.uptime_seg + ' ~ ' + arranque);
    for (const k of ['ram_pct', 'ram_usada_gb', 'disco_pct', 'disco_libre_gb', 'disco_total_gb']) assert.strictEqual(typeof r.json[k], 'number', k);
    assert.strictEqual(r.json.version, '0.12.2');
    assert.strictEqual(r.json.ciudad, 'Cali');
    assert.strictEqual('ip' in r.json, r.json.red === 'Conectado');
    const claves = Object.keys(r.json);
    assert.deepStrictEqual(claves, [...claves].sort());
    for (const metodo of ['POST', 'DELETE']) {
      const otra = await s.pedir(metodo, '/api/estado');
      assert.strictEqual(otra.estado, 200, metodo);
      assert.ok(otra.json.cpu >= 0 && otra.json.cpu <= 100, metodo);
    }
  });

  await t.test('las dos rutas piden autorización y las acciones de otra página se rechazan', async () => {
    // Un nombre ajeno que llega al bucle local (re-enlace de DNS) no pasa de la puerta.
    const ajeno = { Host: 'ataque.example:80' };
    for (const r of [await s.pedir('GET', '/api/estado', undefined, ajeno), await accion({ accion: 'volumen', nivel: 10 }, ajeno)]) {
      assert.strictEqual(r.estado, 403);
      assert.strictEqual(r.json.error, 'host_ajeno');
    }
    const cruzada = await accion({ accion: 'volumen', nivel: 10 }, { Origin: 'http://ataque.example' });
    assert.strictEqual(cruzada.estado, 403);
    assert.strictEqual(cruzada.json.error, 'origen_ajeno');
    const get = await s.pedir('GET', '/api/accion');
    assert.strictEqual(get.estado, 405);
    assert.strictEqual(get.texto, '{"error":"metodo"}\n');
    await new Promise((r) => setTimeout(r, 200));
    assert.deepStrictEqual(s.lineas(), []);
  });

  await t.test('cada acción inicia su ayudante con sus argumentos', async () => {
    const casos = [
      [{ accion: 'volumen', nivel: 40 }, 200, 'Volumen 40 %', 'wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [40%]'],
      [{ accion: 'volumen', nivel: 150 }, 200, 'Volumen 150 %', 'wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [100%]'],
      [{ accion: 'volumen', nivel: '60' }, 200, 'Volumen 0 %', 'wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [0%]'],
      [{ accion: 'media', valor: 'Siguiente' }, 200, 'Multimedia: Siguiente', 'playerctl [next]'],
      [{ accion: 'media', valor: 'silencio' }, 200, 'Multimedia: silencio', 'wpctl [set-mute] [@DEFAULT_AUDIO_SINK@] [toggle]'],
      [{ accion: 'rapida', valor: 'CAPTURA' }, 200, 'Captura: selecciona la zona en el PC', 'spectacle [-r]'],
      [{ accion: 'rapida', valor: 'bloquear' }, 200, 'PC bloqueado', 'loginctl [lock-session]'],
      [{ accion: 'rapida', valor: 'pantalla' }, 200, 'Pantalla del PC apagada (mueve el mouse para encenderla)', 'xset [dpms] [force] [off]'],
      [{ accion: 'rapida', valor: 'explorador' }, 200, 'Abriendo el Explorador', 'xdg-open [' + s.casa + ']'],
      [{ accion: 'boton', id: 'web' }, 200, 'Abriendo Web en el PC', 'xdg-open [https://ejemplo.org/?q=a b&x=<1>]'],
      [{ accion: 'boton', id: 'casa' }, 200, 'Abriendo carpeta', 'xdg-open [' + s.casa + ']'],
      [{ accion: 'rapida', valor: 'ajustes' }, 400, 'gnome-control-center: No such file or directory', null],
      [{ accion: 'media', valor: 'pausa' }, 400, 'control multimedia desconocido', null],
      [{ accion: 'rapida', valor: 'apagar' }, 400, 'acción rápida desconocida', null],
      [{ accion: 'boton', id: 'otro' }, 400, 'acceso no encontrado', null],
      [{ accion: 'Boton', id: 'web' }, 400, 'acción desconocida', null],
      ['{"accion":"volumen","nivel":5}' + ' '.repeat(9000), 200, 'Volumen 5 %', 'wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [5%]'],
      ['{"accion":"volumen","nivel":' + ' '.repeat(9000) + '5}', 400, 'acción desconocida', null]
    ];
    for (const [cuerpo, estado, mensaje, linea] of casos) {
      const antes = s.lineas().length;
      const r = await accion(cuerpo);
      const nombre = JSON.stringify(cuerpo).slice(0, 60);
      assert.strictEqual(r.estado, estado, nombre);
      assert.deepStrictEqual(r.json, estado === 200 ? { mensaje } : { error: 'fallo', mensaje }, nombre);
      if (linea) assert.strictEqual((await esperar(() => s.lineas()[antes], 5000)), linea, nombre);
    }
  });

  await t.test('un programa y una caja de escena corren en su carpeta con sus argumentos', async () => {
    const lista = path.join(s.programas, 'lista');
    const marca = async () => {
      await esperar(() => fs.existsSync(lista), 5000);
      fs.rmSync(lista);
      return fs.readFileSync(path.join(s.programas, 'marca'), 'utf8');
    };
    let r = await accion({ accion: 'boton', id: 'script' });
    assert.deepStrictEqual(r.json, { mensaje: 'Abriendo Marcar' });
    assert.strictEqual(await marca(), s.programas + '\n[a b]\n[]\n[$HOME]\n["c" \\d]\n[ñ]\n');
    r = await accion({ accion: 'boton', id: 'caja' });
    assert.deepStrictEqual(r.json, { mensaje: 'Abriendo Caja' });
    assert.strictEqual(await marca(), s.programas + '\n');
    // Una ruta relativa a la carpeta del servidor corre en la carpeta de esa ruta.
    r = await accion({ accion: 'boton', id: 'relativo' });
    assert.deepStrictEqual(r.json, { mensaje: 'Abriendo Relativo' });
    assert.strictEqual(await marca(), s.programas + '\n[r]\n');
  });

  await t.test('acciones a la vez: todas responden y ningún proceso queda zombi', async () => {
    const antes = s.lineas().length;
    const rs = await Promise.all(Array.from({ length: 12 }, (_, i) => accion({ accion: 'volumen', nivel: i * 2 })));
    assert.deepStrictEqual(rs.map((r) => r.json.mensaje), Array.from({ length: 12 }, (_, i) => 'Volumen ' + i * 2 + ' %'));
    await esperar(() => s.lineas().length === antes + 12, 5000);
    await esperar(() => zombis(s.proceso.pid) === 0, 5000);
  });
});
