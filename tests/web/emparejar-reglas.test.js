'use strict';
// Reglas sin navegador del emparejamiento por QR: la dirección que arma la configuración y el código que lee el panel.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const c = require('../../web/configurar/reglas-emparejar.js');
const { codigoDelFragmento } = require('../../web/panel/reglas-emparejar.js');

const CODIGO = '0123456789abcdef0123456789abcdef';

it('se ofrecen primero las IPv4, sin repetir, y nada que no se pueda escribir en Safari', () => {
  const casos = [
    [['192.168.1.20', '10.0.0.5'], ['192.168.1.20', '10.0.0.5']],
    [['fd00::1', '192.168.1.20', '192.168.1.20', ' 10.0.0.5 '], ['192.168.1.20', '10.0.0.5', 'fd00::1']],
    [['[fd00::2]', 'fe80::1%eth0', 'pc.local', '', 7, null, '1.2.3'], ['fd00::2']],
    [null, []],
    ['192.168.1.20', []]
  ];
  for (const [entrada, esperado] of casos) assert.deepEqual(c.direccionesUtiles(entrada), esperado, JSON.stringify(entrada));
});

it('la dirección a mano y la del QR: puerto siempre, IPv6 entre corchetes y el código solo en el fragmento', () => {
  assert.equal(c.direccionPanel('192.168.1.20', 8765), 'http://192.168.1.20:8765');
  assert.equal(c.direccionPanel('fd00::1', 80), 'http://[fd00::1]:80');
  const casos = [['192.168.1.20', 8765], ['10.0.0.5', 80], ['fd00::1', 8765]];
  for (const [ip, puerto] of casos) {
    const texto = c.direccionEmparejar(ip, puerto, CODIGO);
    const u = new URL(texto);
    assert.equal(u.protocol, 'http:');
    assert.equal(u.hostname, ip.includes(':') ? '[' + ip + ']' : ip);
    assert.equal(u.port, puerto === 80 ? '' : String(puerto), 'el 80 es el de http');
    assert.equal(u.pathname + u.search, '/', 'el código no va en la ruta ni en la consulta');
    assert.equal(codigoDelFragmento(u.hash), CODIGO, 'el panel lee el mismo código: ' + texto);
  }
});

it('el panel solo toma como código un fragmento hexadecimal de 32 a 128 cifras', () => {
  const casos = [
    ['#' + CODIGO, CODIGO],
    ['#' + CODIGO.toUpperCase(), CODIGO],
    ['#' + 'a'.repeat(128), 'a'.repeat(128)],
    ['#' + 'a'.repeat(31), ''],
    ['#' + 'a'.repeat(129), ''],
    ['#' + CODIGO + 'g', ''],
    ['#' + CODIGO + '&x=1', ''],
    ['#1234', ''],
    [CODIGO, ''],
    ['', ''],
    [undefined, '']
  ];
  for (const [fragmento, esperado] of casos) assert.equal(codigoDelFragmento(fragmento), esperado, String(fragmento));
});

it('el código se vuelve a pedir cada pocos segundos y justo al vencer', () => {
  assert.equal(c.esperaRenovar(600000), c.CADA_EMPAREJAR);
  assert.equal(c.esperaRenovar(1200), 1300, 'un poco después de vencer');
  assert.equal(c.esperaRenovar(0), 250, 'vencido: enseguida, pero sin martillear');
  assert.equal(c.esperaRenovar(-5000), 250);
  assert.equal(c.esperaRenovar(undefined), c.CADA_EMPAREJAR);
  assert.equal(c.esperaRenovar(NaN), c.CADA_EMPAREJAR);
});
