'use strict';
// Reglas sin DOM de la mudanza al nombre del PC y del nombre en la red de la configuración.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const m = require('../../web/panel/reglas-mudanza.js');
const { sanearNombreRed, direccionConNombre } = require('../../web/configurar/reglas-nombre-red.js');
const { direccionesConNombre } = require('../../web/configurar/reglas-emparejar.js');

const CODIGO = '0123456789abcdef0123456789abcdef';

it('solo se muda un panel abierto en una IP de la red', () => {
  const casos = [
    ['192.168.1.23', true], ['10.0.0.5', true], ['[fe80::1]', true], ['[2001:db8::5]', true],
    ['127.0.0.1', false], ['[::1]', false], ['localhost', false], ['salon.local', false], ['pc', false], ['', false]
  ];
  for (const [h, esperado] of casos) assert.equal(m.debeMudarse(h), esperado, h);
});

it('la dirección con nombre solo si el programa da una de la forma http://NOMBRE.local:PUERTO', () => {
  assert.equal(m.direccionRedValida('http://salon-2.local:8765'), 'http://salon-2.local:8765');
  for (const d of ['', null, 'http://ejemplo.com:8765', 'https://salon.local:8765', 'http://salon.local', 'javascript:alert(1)//.local:1',
    'http://salon.local:8765/x', 'http://Salon.local:8765']) assert.equal(m.direccionRedValida(d), '', String(d));
});

it('viajan los ajustes del panel, nunca el token ni la marca de mudanza, y el código va en el fragmento', () => {
  const todos = {
    vevodivuz_token: 'a'.repeat(64), vevodivuz_mudado: 'http://salon.local:8765', vevodivuz_telefono: '1',
    vevodivuz_zoom: '1.25', otra_pagina: 'x', vevodivuz_grande: 'x'.repeat(3000), 'vevodivuz_<b>': '1', vevodivuz_num: 3
  };
  assert.deepEqual(m.ajustesQueViajan(todos), { vevodivuz_telefono: '1', vevodivuz_zoom: '1.25' });
  const d = m.direccionMudanza('http://salon.local:8765', CODIGO, todos);
  const u = new URL(d);
  assert.equal(u.origin + u.pathname + u.search, 'http://salon.local:8765/', 'nada del código llega al programa en la petición');
  assert.deepEqual(m.fragmentoMudanza(u.hash), { codigo: CODIGO, ajustes: { vevodivuz_telefono: '1', vevodivuz_zoom: '1.25' } });
  assert.equal(m.direccionMudanza('http://salon.local:8765', CODIGO, {}), 'http://salon.local:8765/#mudanza=' + CODIGO);
});

it('el fragmento de una mudanza: lo ajeno o mal formado no trae nada que guardar', () => {
  const llevar = (o) => '&llevar=' + encodeURIComponent(JSON.stringify(o));
  const casos = [
    ['#mudanza=' + CODIGO, { codigo: CODIGO, ajustes: {} }],
    ['#mudanza=' + CODIGO + llevar({ vevodivuz_token: 'b'.repeat(64), vevodivuz_telefono: '0' }), { codigo: CODIGO, ajustes: { vevodivuz_telefono: '0' } }],
    ['#mudanza=' + CODIGO + '&llevar=%7Bno-json', { codigo: CODIGO, ajustes: {} }],
    ['#mudanza=' + CODIGO + llevar([1, 2]), { codigo: CODIGO, ajustes: {} }],
    ['#mudanza=' + CODIGO + '&otra=1', null],
    ['#mudanza=xyz', null],
    ['#' + CODIGO, null],
    [undefined, null]
  ];
  for (const [f, esperado] of casos) assert.deepEqual(m.fragmentoMudanza(f), esperado, String(f));
});

it('el nombre en la red se sanea como en el programa', () => {
  const casos = [
    ['SALON', 'salon'], ['Mi_PC.casa', 'mi-pc-casa'], ['José-PC', 'jos--pc'], ['pc 2', 'pc-2'], ['---', ''], ['', ''],
    ['ñ', ''], ['a\u{1F600}b', 'a-b'], ['x'.repeat(80), 'x'.repeat(63)]
  ];
  for (const [e, s] of casos) assert.equal(sanearNombreRed(e), s, e);
  assert.equal(direccionConNombre('Cocina', '8765'), 'http://cocina.local:8765');
  assert.equal(direccionConNombre('***', '8765'), '');
});

it('la tarjeta de emparejar ofrece el nombre primero, y solo si hay alguna IP', () => {
  assert.deepEqual(direccionesConNombre('salon.local', ['10.0.0.5']), ['salon.local', '10.0.0.5']);
  assert.deepEqual(direccionesConNombre('salon.local', []), []);
  assert.deepEqual(direccionesConNombre('', ['10.0.0.5']), ['10.0.0.5']);
  assert.deepEqual(direccionesConNombre('<b>.local', ['10.0.0.5']), ['10.0.0.5']);
});
