'use strict';
// El flujo de eventos en zunel-vizi.exe bajo Wine, con el PulseAudio propio de la prueba: ajustes y estado al abrir,
// el aviso de Core Audio registrado sin estorbar, y un volumen nuevo que llega como evento "volumen".
const test = require('node:test');
const assert = require('node:assert');
const wine = require('../lib/wine');
const { abrirFlujo } = require('../lib/eventos');
const { esperar } = require('../lib/esperar');

delete process.env.DISPLAY;
delete process.env.WAYLAND_DISPLAY;

test('flujo de eventos en zunel-vizi.exe', { timeout: 400000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));
  const sonido = await wine.sonidoNulo();
  assert.ok(!sonido.motivo, sonido.motivo);
  const exe = await wine.arrancarExe(prefijo, { entorno: sonido.entorno });
  t.after(async () => { await exe.cerrar(); await sonido.cerrar(); });
  await exe.esperarPuerto();

  const f = await abrirFlujo(exe.puerto);
  t.after(() => f.cerrar());
  assert.strictEqual(f.estado, 200);
  await esperar(() => f.eventos.length >= 2, 20000, 'panel y estado');
  assert.deepStrictEqual(f.eventos.slice(0, 2).map((e) => e.evento), ['panel', 'estado']);
  await esperar(() => f.de('estado').length >= 3, 20000, 'un estado por tic');

  for (const nivel of [40, 7, 63]) {
    const antes = f.de('volumen').length;
    const r = await exe.pedir('POST', '/api/accion', { accion: 'volumen', nivel });
    assert.deepStrictEqual(r.json, { mensaje: 'Volumen ' + nivel + ' %' });
    const e = await esperar(() => f.de('volumen').slice(antes).find((v) => v.json.volumen === nivel), 10000, 'volumen ' + nivel);
    assert.strictEqual(typeof e.json.silencio, 'boolean');
  }
  const antes = f.de('volumen').length;
  const mudo = f.de('volumen').slice(-1)[0].json.silencio;
  await exe.pedir('POST', '/api/accion', { accion: 'media', valor: 'silencio' });
  const e = await esperar(() => f.de('volumen').slice(antes)[0], 10000, 'silencio');
  assert.strictEqual(e.json.silencio, !mudo);
  assert.ok(!f.cerrado);
  return undefined;
});
