'use strict';
// El volumen real en el programa de Windows, bajo Wine: Core Audio ligado al primer uso, con y sin salida de audio.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const wine = require('../lib/wine');
const { esperar, pausa } = require('../lib/esperar');

delete process.env.DISPLAY;
delete process.env.WAYLAND_DISPLAY;

test('volumen con Core Audio en zunel-vizi.exe', { timeout: 400000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));

  await t.test('sin salida de audio "/api/estado" contesta y deja fuera el volumen', async () => {
    // Un PulseAudio que no existe: Wine se queda sin ninguna salida, como un PC sin tarjeta de sonido.
    const exe = await wine.arrancarExe(prefijo, { entorno: { PULSE_SERVER: 'unix:' + path.join(prefijo, 'no-hay') } });
    try {
      await exe.esperarPuerto();
      for (let i = 0; i < 4; i++) {
        const r = await exe.pedir('GET', '/api/estado');
        assert.strictEqual(r.estado, 200);
        assert.ok(!('volumen' in r.json) && !('silencio' in r.json), JSON.stringify(r.json));
        assert.ok(typeof r.json.cpu === 'number', JSON.stringify(r.json));
        await pausa(1200);
      }
      // Sin Core Audio, el nivel va a pasos y se contesta igual.
      const r = await exe.pedir('POST', '/api/accion', { accion: 'volumen', nivel: 40 });
      assert.deepStrictEqual(r.json, { mensaje: 'Volumen 40 %' });
    } finally {
      await exe.cerrar();
    }
  });

  await t.test('con una salida de audio un nivel fijado se ve exacto al momento y el silencio también', async () => {
    const sonido = await wine.sonidoNulo();
    assert.ok(!sonido.motivo, sonido.motivo);
    const exe = await wine.arrancarExe(prefijo, { entorno: sonido.entorno });
    try {
      await exe.esperarPuerto();
      const estado = async () => (await exe.pedir('GET', '/api/estado')).json;
      // La primera petición no espera a Core Audio; las siguientes traen la lectura.
      await esperar(async () => 'volumen' in (await estado()), 20000, 'volumen en el estado');
      const e = await estado();
      assert.ok(Number.isInteger(e.volumen) && e.volumen >= 0 && e.volumen <= 100, JSON.stringify(e));
      assert.strictEqual(typeof e.silencio, 'boolean');
      // El volumen de Wine 8 no guarda el nivel entre un objeto y el siguiente: una lectura posterior da
      // siempre 100. Lo que se prueba es lo que el programa contesta justo después de fijarlo.
      for (const nivel of [40, 63, 7]) {
        const r = await exe.pedir('POST', '/api/accion', { accion: 'volumen', nivel });
        assert.deepStrictEqual(r.json, { mensaje: 'Volumen ' + nivel + ' %' });
        assert.strictEqual((await estado()).volumen, nivel);
      }
      const antes = (await estado()).silencio;
      await exe.pedir('POST', '/api/accion', { accion: 'media', valor: 'silencio' });
      assert.strictEqual((await estado()).silencio, !antes, 'el silencio nuevo se ve al momento');
    } finally {
      await exe.cerrar();
      await sonido.cerrar();
    }
  });
  return undefined;
});
