'use strict';
// El control y el estado del PC en el programa de Windows, bajo Wine.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const wine = require('../lib/wine');

// Sin pantalla: ninguna acción puede tocar el escritorio de quien pasa las pruebas.
delete process.env.DISPLAY;
delete process.env.WAYLAND_DISPLAY;

const ECO = path.join(__dirname, 'eco.cpp');

function esperarArchivo(ruta, ms) {
  const limite = Date.now() + ms;
  return new Promise((resolver, rechazar) => {
    const mirar = () => {
      if (fs.existsSync(ruta)) resolver(fs.statSync(ruta).isDirectory() ? '' : fs.readFileSync(ruta, 'utf8'));
      else if (Date.now() > limite) rechazar(new Error('no apareció ' + ruta));
      else setTimeout(mirar, 100);
    };
    mirar();
  });
}

function acceso(id, nombre, target, args) {
  return { id, tipo: 'acceso', nombre, visible: true, x: 0, y: 0, w: 1, h: 1, tipo_acceso: 'programa', target, args };
}

const ARGS_ECO = ['a b', '', 'comilla "dentro"', 'barra\\', 'barras\\\\ y blanco\\', '\\\\srv\\x', 'ñandú', '%USERPROFILE%'];

test('control y estado del PC en zunel-vizi.exe', { timeout: 400000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));
  const unidadC = path.join(prefijo, 'drive_c');
  const carpetaEco = path.join(unidadC, 'zv eco');
  fs.mkdirSync(carpetaEco, { recursive: true });
  const sinEco = wine.compilarParaWindows(ECO, path.join(carpetaEco, 'eco.exe'), ['-lshell32']);

  const exe = await wine.arrancarExe(prefijo, {
    config: {
      ciudad: 'Bogotá',
      widgets: [
        acceso('cmd', 'Consola', 'C:\\windows\\system32\\cmd.exe', ['/c', 'mkdir', 'C:\\zv prueba\\hecho']),
        acceso('eco', 'Eco', 'C:\\zv eco\\eco.exe', ARGS_ECO),
        acceso('nada', 'Nada', 'C:\\no\\existe.exe', []),
        acceso('carpeta', 'Carpeta', 'C:\\windows', [])
      ]
    }
  });
  t.after(() => exe.cerrar());
  await exe.esperarPuerto();
  const accion = (cuerpo) => exe.pedir('POST', '/api/accion', cuerpo);

  await t.test('"/api/estado" trae todas las lecturas; la primera carga es 0', async () => {
    const r = await exe.pedir('GET', '/api/estado');
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.json.cpu, 0);
    for (const k of ['ram_pct', 'ram_usada_gb', 'ram_total_gb', 'disco_pct', 'disco_libre_gb', 'disco_total_gb']) {
      assert.strictEqual(typeof r.json[k], 'number', k);
    }
    assert.ok(r.json.ram_pct > 0 && r.json.ram_pct < 100);
    assert.ok(Number.isInteger(r.json.uptime_seg) && r.json.uptime_seg > 0);
    assert.strictEqual(r.json.version, '0.12.2');
    assert.strictEqual(r.json.ciudad, 'Bogotá');
    assert.ok(['Conectado', 'Sin red'].includes(r.json.red));
    assert.strictEqual('ip' in r.json, r.json.red === 'Conectado');
    const claves = Object.keys(r.json);
    assert.deepStrictEqual(claves, [...claves].sort());
    const otra = await exe.pedir('POST', '/api/estado');
    assert.ok(otra.json.cpu >= 0 && otra.json.cpu <= 100);
  });

  await t.test('un programa con argumentos de verdad: cmd.exe crea la carpeta con blanco', async () => {
    const r = await accion({ accion: 'boton', id: 'cmd' });
    assert.deepStrictEqual(r.json, { mensaje: 'Abriendo Consola' });
    await esperarArchivo(path.join(unidadC, 'zv prueba', 'hecho'), 60000);
    assert.ok(fs.statSync(path.join(unidadC, 'zv prueba', 'hecho')).isDirectory());
  });

  await t.test('cada argumento llega igual, en la carpeta del programa y sin consola', async (st) => {
    if (sinEco) return st.skip(sinEco);
    const r = await accion({ accion: 'boton', id: 'eco' });
    assert.deepStrictEqual(r.json, { mensaje: 'Abriendo Eco' });
    const texto = await esperarArchivo(path.join(carpetaEco, 'eco.txt'), 60000);
    assert.strictEqual(texto, 'C:\\zv eco\n' + ARGS_ECO.map((a) => '[' + a + ']\n').join('') + 'caracteres caracteres caracteres\n');
  });

  await t.test('errores de los accesos', async () => {
    let r = await accion({ accion: 'boton', id: 'nada' });
    assert.deepStrictEqual(r.json, { error: 'fallo', mensaje: 'No encontré Nada en el PC. Escribe su ruta en config.json (campo target).' });
    r = await accion({ accion: 'boton', id: 'carpeta' });
    assert.strictEqual(r.estado, 400);
    assert.ok(r.json.mensaje.startsWith('No se pudo abrir Carpeta: C:\\windows: '), r.json.mensaje);
  });

  await t.test('volumen, silencio y teclas responden su mensaje sin colgarse', async () => {
    const casos = [
      [{ accion: 'volumen', nivel: 40 }, 'Volumen 40 %'],
      [{ accion: 'volumen', nivel: 150 }, 'Volumen 150 %'],
      [{ accion: 'rapida', valor: 'silencio' }, 'Silencio activado/desactivado'],
      [{ accion: 'media', valor: 'SILENCIO' }, 'Multimedia: SILENCIO'],
      [{ accion: 'media', valor: 'play' }, 'Multimedia: play'],
      [{ accion: 'rapida', valor: 'Captura' }, 'Captura: selecciona la zona en el PC'],
      [{ accion: 'rapida', valor: 'pantalla' }, 'Pantalla del PC apagada (mueve el mouse para encenderla)']
    ];
    for (const [cuerpo, mensaje] of casos) {
      const r = await accion(cuerpo);
      assert.deepStrictEqual(r.json, { mensaje }, JSON.stringify(cuerpo));
    }
    const juntas = await Promise.all([1, 2, 3, 4].map((n) => accion({ accion: 'volumen', nivel: n * 20 })));
    assert.deepStrictEqual(juntas.map((r) => r.json.mensaje), ['Volumen 20 %', 'Volumen 40 %', 'Volumen 60 %', 'Volumen 80 %']);
  });

  await t.test('valores desconocidos y métodos', async () => {
    assert.deepStrictEqual((await accion({ accion: 'rapida', valor: 'apagar' })).json,
      { error: 'fallo', mensaje: 'acción rápida desconocida' });
    assert.deepStrictEqual((await accion({ accion: 'media', valor: 'rebobinar' })).json,
      { error: 'fallo', mensaje: 'control multimedia desconocido' });
    const get = await exe.pedir('GET', '/api/accion');
    assert.strictEqual(get.estado, 405);
    assert.strictEqual(get.texto, '{"error":"metodo"}\n');
  });
});
