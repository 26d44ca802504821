'use strict';
// Reglas sin navegador de la copia de seguridad: nombre del archivo, qué se acepta y qué se conserva de este PC.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const r = require('../../web/configurar/reglas-copia.js');

it('el archivo se llama con la fecha local, con dos cifras en mes y día', () => {
  assert.equal(r.nombreCopia(new Date(2026, 11, 16, 23, 59)), 'zunel-vizi-2026-12-16.json');
  assert.equal(r.nombreCopia(new Date(2027, 0, 5, 0, 1)), 'zunel-vizi-2027-01-05.json');
});

it('solo es una copia un objeto JSON con su lista de cuadros', () => {
  const buena = { titulo: 'Casa', puerto: 9000, pin: '1111', widgets: [{ id: 'a', tipo: 'reloj' }], otra: { x: [1] } };
  const texto = r.textoCopia(buena);
  assert.deepEqual(r.leerCopia(texto), buena, 'lo exportado se vuelve a leer igual');
  assert.deepEqual(r.leerCopia('\uFEFF' + texto), buena, 'con la marca de orden que deja el Bloc de notas');
  assert.deepEqual(r.leerCopia('{"widgets":[]}'), { widgets: [] });
  const malas = [
    '', 'no es json', '{"widgets":[', '[]', 'null', '42', '"texto"', '{}', '{"titulo":"x"}',
    '{"widgets":{}}', '{"widgets":"a"}', '{"widgets":null}', '{"widgets":[1]}', '{"widgets":[{"id":"a"},null]}',
    '{"widgets":[[]]}', '{"name":"zunel-vizi-pruebas-web","devDependencies":{}}'
  ];
  for (const t of malas) assert.equal(r.leerCopia(t), null, t);
});

it('al cargar una copia se quedan el puerto, el PIN y el nombre en la red de este PC, y lo demás viene de la copia', () => {
  const copia = { titulo: 'Otro PC', puerto: 9000, pin: '1111', nombre_red: 'otro', widgets: [{ id: 'x' }], desconocida: true };
  assert.deepEqual(r.ponerCopia(JSON.parse(JSON.stringify(copia)), { titulo: 'Este', puerto: 8765, pin: '', nombre_red: 'salon', widgets: [] }),
    { titulo: 'Otro PC', puerto: 8765, pin: '', nombre_red: 'salon', widgets: [{ id: 'x' }], desconocida: true });
  assert.deepEqual(r.ponerCopia(JSON.parse(JSON.stringify(copia)), { widgets: [] }),
    { titulo: 'Otro PC', widgets: [{ id: 'x' }], desconocida: true }, 'si este PC no los tiene, tampoco se toman de la copia');
});
