'use strict';
// El programa de Windows de verdad, bajo Wine: arranca, saluda y sirve.
const test = require('node:test');
const assert = require('node:assert');
const wine = require('../lib/wine');
const { ocuparPuerto } = require('../lib/copias');

test('zunel-vizi.exe es estático y solo usa DLL de Windows', (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const { execFileSync } = require('node:child_process');
  const volcado = execFileSync('x86_64-w64-mingw32-objdump', ['-p', wine.EXE], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const dlls = [...volcado.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase());
  const delSistema = ['kernel32.dll', 'user32.dll', 'advapi32.dll', 'ws2_32.dll', 'mswsock.dll', 'bcrypt.dll', 'iphlpapi.dll',
    'winhttp.dll', 'msvcrt.dll', 'shell32.dll', 'ole32.dll', 'shlwapi.dll', 'gdi32.dll', 'crypt32.dll', 'secur32.dll', 'ntdll.dll'];
  assert.ok(dlls.length > 0);
  for (const d of dlls) assert.ok(delSistema.includes(d) || d.startsWith('api-ms-win-'), 'DLL ajena: ' + d);
});

test('zunel-vizi.exe bajo Wine', { timeout: 300000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));

  const exe = await wine.arrancarExe(prefijo, { config: { pin: '2580' } });
  t.after(() => exe.cerrar());

  await t.test('imprime el cartel en UTF-8 y responde /api/panel', async () => {
    await exe.esperarPuerto();
    await exe.esperarTexto('ciérrala.');
    const salida = exe.salida().replace(/\r\n/g, '\n');
    assert.match(salida, /^={46}\n {2}ZUNEL VIZI v0\.12\.2 — panel para el iPad\n={46}\n\n/m);
    assert.ok(salida.includes('  PIN para conectar el iPad:  2580\n'), salida);
    assert.ok(salida.includes('    (en este PC también sirve http://localhost:' + exe.puerto + '/configurar)\n'), salida);
    const r = await exe.pedir('GET', '/api/panel');
    assert.strictEqual(r.json.version, '0.12.2');
    assert.strictEqual(r.json.widgets.length, 12);
    const pagina = await exe.pedir('GET', '/configurar/');
    assert.strictEqual(pagina.cabeceras['content-type'], 'text/html; charset=utf-8');
  });

  await t.test('guarda config.json y el secreto junto a sí', async () => {
    const fs = require('node:fs');
    const path = require('node:path');
    const guardado = await exe.pedir('POST', '/api/config', Object.assign((await exe.pedir('GET', '/api/config')).json, { titulo: 'Desde Wine' }));
    assert.strictEqual(guardado.estado, 200);
    const texto = fs.readFileSync(path.join(exe.dir, 'config.json'), 'utf8');
    assert.ok(texto.startsWith('{\n  "puerto": ' + exe.puerto + ',\n'), texto.slice(0, 80));
    assert.ok(texto.includes('"titulo": "Desde Wine"'));
    assert.match(fs.readFileSync(path.join(exe.dir, '.vevodivuz-secreto'), 'utf8'), /^[0-9a-f]{48}$/);
  });

  await t.test('con el puerto ocupado por otro programa explica el fallo y sale con 1 tras Enter', async () => {
    const ajeno = await ocuparPuerto('http404');
    t.after(() => ajeno.cerrar());
    const segundo = await wine.arrancarExe(prefijo, { puerto: ajeno.puerto });
    t.after(() => segundo.cerrar());
    await segundo.esperarTexto('Pulsa Enter para salir.');
    const salida = segundo.salida().replace(/\r\n/g, '\n');
    assert.match(salida, /\nNo se pudo iniciar\. ¿Ya hay otro ZUNEL Vizi abierto o el puerto está ocupado\?\nlisten tcp :\d+: .+\nPulsa Enter para salir\.\n$/);
    assert.strictEqual(segundo.proceso.exitCode, null, 'espera a Enter');
    segundo.proceso.stdin.end('\n');
    assert.strictEqual(await segundo.terminado, 1);
  });
});
