'use strict';
// Reglas sin DOM de las tarjetas y los campos de la página de configuración, en node.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const d = require('../../web/configurar/datos.js');

it('un cuadro nuevo de cada tipo nace con su tamaño, sus claves y sus opciones, y nada más', () => {
  const esperado = {
    hora_clima: [4, 8, {}, { formato24: false, mostrar_fecha: true, mostrar_clima: true }],
    reloj: [4, 3, {}, {}],
    estado: [8, 3, {}, { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true }],
    medidor: [3, 4, { color: '#f7cb01' }, { metrica: 'cpu' }],
    acceso: [3, 2, { icono: '★', color: '#f7cb01', tipo_acceso: 'url', target: 'https://' }, {}],
    acciones: [4, 3, {}, { acciones: ['bloquear', 'captura', 'pantalla'] }],
    texto: [4, 3, {}, { texto: '' }],
    recordatorios: [5, 5, {}, { texto: 'Primera tarea\nSegunda tarea' }],
    escena: [4, 3, {}, {}]
  };
  assert.deepEqual(d.TIPOS.map((t) => t[0]), Object.keys(d.NUEVOS));
  for (const [tipo, [w, h, claves, opciones]] of Object.entries(esperado)) {
    const n = d.nuevoWidget(tipo, [], () => 0.5);
    assert.deepEqual(n, Object.assign({ id: tipo + '-500000', tipo, nombre: d.etiquetaTipo(tipo), visible: true, x: 0, y: 0, w, h, opciones }, claves), tipo);
  }
  const a = d.nuevoWidget('acciones', []);
  a.opciones.acciones.push('silencio');
  assert.deepEqual(d.nuevoWidget('acciones', []).opciones.acciones, ['bloquear', 'captura', 'pantalla'], 'cada cuadro tiene su propia lista');
});

it('los ids nuevos no repiten uno que ya está en la lista', () => {
  const numeros = [0.1, 0.1, 0.2];
  const azar = () => numeros.shift();
  const n = d.nuevoWidget('reloj', [{ id: 'reloj-99999' }, { id: 'reloj-100000' }], azar);
  assert.equal(n.id, 'reloj-200000');
  const w = { id: 'x', tipo: 'acceso', nombre: '', args: ['-a'], opciones: { extras: [{ id: 'e' }] } };
  const copia = d.copiaWidget(w, [w], () => 0);
  assert.equal(copia.id, 'x-copia-0');
  assert.equal(copia.nombre, 'Acceso directo copia', 'sin nombre usa la etiqueta del tipo');
  copia.opciones.extras[0].id = 'cambiado';
  copia.args.push('-b');
  assert.deepEqual(w, { id: 'x', tipo: 'acceso', nombre: '', args: ['-a'], opciones: { extras: [{ id: 'e' }] } }, 'copia en profundidad');
});

it('opciones con su defecto, búsqueda partida en comas, acciones en el orden de la tabla y números de los campos', () => {
  assert.equal(d.opcion({}, 'cpu', true), true);
  assert.equal(d.opcion({ opciones: { cpu: false } }, 'cpu', true), false);
  assert.equal(d.opcion({ opciones: { cpu: null } }, 'cpu', true), null, 'una clave presente manda aunque sea null');
  assert.deepEqual(d.partirBuscar('  a.exe , ,b.exe,, Programa Pro.exe  '), ['a.exe', 'b.exe', 'Programa Pro.exe']);
  assert.deepEqual(d.partirBuscar(' , '), []);
  assert.deepEqual(d.accionesEnOrden(['silencio', 'bloquear']), ['bloquear', 'silencio']);
  assert.deepEqual(d.accionesEnOrden([]), []);
  const enteros = [['', 16, 16], ['0', 16, 16], ['abc', 11, 11], ['20', 16, 20], ['12.7', 16, 12], ['-3', 16, -3], ['9000', 8765, 9000]];
  for (const [texto, defecto, esperado] of enteros) assert.equal(d.leerEntero(texto, defecto), esperado, JSON.stringify(texto));
  assert.deepEqual(['', 'x', '6.1847', '-75.6573'].map(d.leerDecimal), [0, 0, 6.1847, -75.6573]);
  assert.deepEqual(['#ABCDEF', 'red', '#fff', undefined].map((c) => d.colorSelector(c, '#f7cb01')), ['#abcdef', '#f7cb01', '#f7cb01', '#f7cb01']);
});
