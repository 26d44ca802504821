'use strict';
// El servidor real con sus plazos de producción.
const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const { arrancarServidor } = require('../web/lib/servidor');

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
