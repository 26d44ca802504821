'use strict';
// Adivinar el PIN desde una tableta con muchas direcciones (alias IPv4 y IPv6 de enlace local) no sale a cuenta.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const red = require('../lib/red');
const { esperar } = require('../lib/esperar');

const CERRADO = 'El PIN está bloqueado por intentos desde la red: empareja con el código QR del PC o desbloquéalo allí.';

// La consola del programa llega por una tubería: se espera a que aparezca la línea.
async function enConsola(s, re) {
  await esperar(() => re.test(s.salida()), 5000).catch(() => {});
  assert.match(s.salida(), re);
}

function intentar(tableta, puerto, destinos) {
  const r = tableta.ejecutar(process.execPath, [path.join(__dirname, '..', 'lib', 'intentos_pin.js'), JSON.stringify({ puerto, destinos })],
    { timeout: 120000 });
  assert.strictEqual(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

test('ataques al PIN desde la red', { timeout: 300000 }, async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const tableta = await red.crearTableta({ ipv4: 101, ipv6: 102 });
  t.after(() => tableta.cerrar());
  const v4 = (desde, pin, veces) => ({ host: tableta.ipPC, desde, pin, veces });
  const v6 = (desde, pin, veces) => ({ host: tableta.ip6PC, zona: tableta.interfaz, desde, pin, veces });

  await t.test('1000 PIN desde 200 direcciones: 20 juzgados, el PIN se cierra hasta que el PC lo abre, el QR sigue', async () => {
    const s = await arrancarServidor({ config: { pin: '4321' } });
    try {
      const destinos = [];
      for (let i = 0; i < 100; i++) destinos.push(v4(tableta.ipv4[i], '0000', 5), v6(tableta.ipv6[i], '0000', 5));
      const r = intentar(tableta, s.puerto, destinos);
      assert.strictEqual(r.lista.length, 1000);
      assert.ok((r.estados[401] || 0) <= 20, JSON.stringify(r.estados));
      assert.strictEqual((r.estados[401] || 0) + (r.estados[429] || 0), 1000, JSON.stringify(r.estados));
      const bueno = intentar(tableta, s.puerto, [v4(tableta.ipv4[100], '4321', 1)]);
      assert.deepStrictEqual(bueno.lista, [429]);
      assert.deepStrictEqual(bueno.cuerpos[0], { error: 'pin_bloqueado', mensaje: CERRADO });
      // La consola nombra a quienes lo gastaron, con cuántos intentos cada una.
      await enConsola(s, /\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d {2}Demasiados PIN incorrectos desde la red \(20 en 10 minutos, desde (10\.232\.\d+\.\d+|fe80::\/64) \(\d+\)(, [0-9a-f.:/]+ \(\d+\))*( y \d+ direcciones más)?\): el PIN queda bloqueado\./);
      // Un código QR nuevo empareja igual; luego el botón del PC vuelve a abrir el PIN.
      const qr = (await s.pedir('GET', '/api/emparejar')).json;
      assert.strictEqual(qr.pin_bloqueado, true);
      assert.deepStrictEqual(intentar(tableta, s.puerto, [v4(tableta.ipv4[100], qr.codigo, 1)]).lista, [200]);
      assert.strictEqual((await s.pedir('POST', '/api/permitir_pin')).estado, 200);
      assert.deepStrictEqual(intentar(tableta, s.puerto, [v4(tableta.ipTableta, '4321', 1)]).lista, [200]);
      assert.strictEqual((await s.pedir('GET', '/api/emparejar')).json.pin_bloqueado, false);
    } finally {
      await s.cerrar();
    }
  });

  await t.test('un vecino del mismo /64 cuenta como la misma tableta; otra dirección sigue entrando', async () => {
    const s = await arrancarServidor({ config: { pin: '4321' } });
    try {
      const r = intentar(tableta, s.puerto, [v6(tableta.ipv6[0], '0000', 5), v6(tableta.ipv6[101], '4321', 1), v4(tableta.ipv4[0], '4321', 1)]);
      assert.deepStrictEqual(r.lista, [401, 401, 401, 401, 401, 429, 200]);
      await enConsola(s, /Demasiados PIN incorrectos desde fe80::b:66%\S+ \(5 en el último minuto\): se rechazan sus intentos\.\n/);
      assert.strictEqual(s.salida().split('Demasiados PIN').length - 1, 1, 'una línea por racha');
    } finally {
      await s.cerrar();
    }
  });
});
