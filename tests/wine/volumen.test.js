'use strict';
// El volumen real en el programa de Windows, bajo Wine: Core Audio ligado al primer uso.
const test = require('node:test');
const assert = require('node:assert');
const wine = require('../lib/wine');
const { esperar } = require('../lib/esperar');

delete process.env.DISPLAY;
delete process.env.WAYLAND_DISPLAY;

test('volumen con Core Audio en zunel-vizi.exe', { timeout: 400000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));
  const exe = await wine.arrancarExe(prefijo);
  t.after(() => exe.cerrar());
  await exe.esperarPuerto();

  const estado = async () => {
    const t0 = Date.now();
    const r = await exe.pedir('GET', '/api/estado');
    return { r, ms: Date.now() - t0 };
  };

  let conVolumen = false;
  await t.test('"/api/estado" contesta igual de rápido con o sin las claves del volumen', async () => {
    // Una petición nunca espera a la lectura del volumen: la primera contesta sin él y las siguientes lo traen si hay
    // salida de audio (un prefijo sin pantalla puede no tenerla).
    const tiempos = [];
    for (let i = 0; i < 8; i++) {
      const { r, ms } = await estado();
      assert.strictEqual(r.estado, 200);
      tiempos.push(ms);
      assert.strictEqual('volumen' in r.json, 'silencio' in r.json, JSON.stringify(r.json));
      if ('volumen' in r.json) {
        conVolumen = true;
        assert.ok(Number.isInteger(r.json.volumen) && r.json.volumen >= 0 && r.json.volumen <= 100, JSON.stringify(r.json));
        assert.strictEqual(typeof r.json.silencio, 'boolean');
      }
      await new Promise((res) => setTimeout(res, 400));
    }
    // Ninguna espera a Core Audio ni a COM: todas dentro de lo que tarda una lectura del sistema bajo Wine.
    assert.ok(Math.max(...tiempos) < 1500, 'tiempos: ' + tiempos.join(', '));
  });

  await t.test('un nivel fijado con Core Audio se lee de vuelta exacto', async (st) => {
    if (!conVolumen) return st.skip('este prefijo de Wine no tiene salida de audio: el estado deja fuera el volumen');
    for (const nivel of [40, 63, 7]) {
      const r = await exe.pedir('POST', '/api/accion', { accion: 'volumen', nivel });
      assert.deepStrictEqual(r.json, { mensaje: 'Volumen ' + nivel + ' %' });
      // Pasado el segundo de la caché, la lectura es la del sistema: un 63 a pasos daría 64.
      await new Promise((res) => setTimeout(res, 1200));
      await esperar(async () => (await estado()).r.json.volumen === nivel, 10000, 'volumen ' + nivel);
    }
    const antes = (await estado()).r.json.silencio;
    await exe.pedir('POST', '/api/accion', { accion: 'media', valor: 'silencio' });
    assert.strictEqual((await estado()).r.json.silencio, !antes, 'el silencio nuevo se ve al momento');
    return undefined;
  });
  return undefined;
});
