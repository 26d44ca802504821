'use strict';
// Reglas sin navegador de la tarjeta "Tabletas emparejadas": fechas cortas en hora local y lista que da el programa.
// Hora de Madrid, con su cambio de hora, para que "ayer" se compruebe en un día de 23 horas.
process.env.TZ = 'Europe/Madrid';
const { it } = require('node:test');
const assert = require('node:assert/strict');
const t = require('../../web/configurar/reglas-tabletas.js');

const local = (a, m, d, h, mi) => new Date(a, m - 1, d, h || 0, mi || 0).getTime();

it('hoy y ayer con la hora; antes, el día con el mes corto y el año', () => {
  const ahora = local(2026, 12, 16, 10, 0);
  const casos = [
    [local(2026, 12, 16, 21, 5), 'hoy, 21:05'],
    [local(2026, 12, 16, 0, 0), 'hoy, 00:00'],
    [local(2026, 12, 15, 9, 12), 'ayer, 09:12'],
    [local(2026, 12, 15, 0, 0), 'ayer, 00:00'],
    [local(2026, 12, 14, 23, 59), '14 dic 2026'],
    [local(2026, 12, 3, 8, 0), '3 dic 2026'],
    [local(2026, 9, 1, 8, 0), '1 sept 2026'],
    [local(2025, 1, 31, 8, 0), '31 ene 2025'],
    [local(2026, 12, 17, 8, 0), '17 dic 2026']
  ];
  for (const [ms, esperado] of casos) assert.equal(t.fechaCorta(ms, ahora), esperado, new Date(ms).toString());
  assert.equal(t.fechaCorta(local(2026, 12, 31, 22, 30), local(2027, 1, 1, 0, 10)), 'ayer, 22:30', 'cambio de año');
  assert.equal(t.fechaCorta(local(2026, 2, 28, 7, 0), local(2026, 3, 1, 7, 0)), 'ayer, 07:00', 'fin de febrero');
});

it('ayer es el día de calendario anterior también cuando el día dura 23 horas', () => {
  // El 29 de marzo de 2026 se adelanta la hora en Madrid: 24 horas antes del 30 a las 00:30 es el 28 a las 23:30.
  const ahora = local(2026, 3, 30, 0, 30);
  assert.equal(t.fechaCorta(local(2026, 3, 29, 0, 10), ahora), 'ayer, 00:10');
  assert.equal(t.fechaCorta(local(2026, 3, 28, 23, 45), ahora), '28 mar 2026');
});

it('lo que no es un instante no se escribe', () => {
  for (const v of [null, undefined, '1765900000000', NaN, Infinity, 0, -5, {}]) assert.equal(t.fechaCorta(v, Date.now()), '', String(v));
});

it('la lista guarda el orden del programa y deja fuera entradas rotas e ids repetidos', () => {
  const d = {
    tabletas: [
      { id: 'aaaa000000000001', nombre: '  iPad de la cocina ', direccion: '192.168.1.40', primera_ms: 1, ultima_ms: 2, esta: true },
      { id: 'aaaa000000000001', nombre: 'Repetida' },
      { id: '', nombre: 'Sin id' }, { id: 7 }, { nombre: 'Sin id' }, null, 'texto', { id: 'x'.repeat(129) },
      { id: 'aaaa000000000002', nombre: '   ', direccion: 5, esta: 'true' }
    ]
  };
  assert.deepEqual(t.listaTabletas(d), [
    { id: 'aaaa000000000001', nombre: 'iPad de la cocina', direccion: '192.168.1.40', primera: 1, ultima: 2, esta: true },
    { id: 'aaaa000000000002', nombre: 'Tableta', direccion: '', primera: undefined, ultima: undefined, esta: false }
  ]);
  assert.deepEqual(t.listaTabletas({ tabletas: [] }), []);
  for (const malo of [null, {}, { tabletas: 'no' }, [], 'x']) assert.equal(t.listaTabletas(malo), null, JSON.stringify(malo));
});

it('los textos de una fila: cada dato con su nombre, los que faltan vacíos y el botón con el nombre de la tableta', () => {
  const ahora = local(2026, 12, 16, 22, 0);
  const [una, otra] = t.listaTabletas({
    tabletas: [
      { id: 'a', nombre: 'iPad', direccion: '192.168.1.40', primera_ms: local(2026, 12, 3, 8, 0), ultima_ms: local(2026, 12, 16, 21, 5), esta: true },
      { id: 'b', nombre: 'Teléfono' }
    ]
  });
  assert.deepEqual(t.textosTableta(una, ahora), {
    nombre: 'iPad', direccion: 'Dirección: 192.168.1.40', ultima: 'Última vez: hoy, 21:05', primera: 'Emparejada: 3 dic 2026',
    boton: 'Desconectar iPad (este dispositivo)'
  });
  assert.deepEqual(t.textosTableta(otra, ahora), { nombre: 'Teléfono', direccion: '', ultima: '', primera: '', boton: 'Desconectar Teléfono' });
});
