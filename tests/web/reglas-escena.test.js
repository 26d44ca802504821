'use strict';
// Reglas puras de las escenas, cargadas en node tal como las sirve la página.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const r = require('../../web/panel/reglas-escena');

describe('parámetros de la vista de escena', () => {
  it('sin "vista=escena" no hay vista; con ella, cada parámetro se lee con "+" como blanco', () => {
    assert.equal(r.parametrosVista(''), null);
    assert.equal(r.parametrosVista('?estilo=hud'), null);
    const v = r.parametrosVista('?vista=escena&estilo=casa&orientacion=vertical&extras=' +
      encodeURIComponent(JSON.stringify([{ id: 'a', nombre: 'x' }])).replace(/%20/g, '+') + '&ocultas=%5B1%2C+4%5D');
    assert.deepEqual(v, { estilo: 'casa', cajas: {}, ocultas: [1, 4], extras: [{ id: 'a', nombre: 'x' }], orientacion: 'vertical' });
    assert.equal(r.parametrosVista('?vista=escena&extras=' + encodeURIComponent('[{"nombre":"a+b c"}]')).extras[0].nombre, 'a+b c');
  });

  it('un JSON ilegible, del tipo equivocado o mal codificado deja el valor por defecto', () => {
    const casos = [
      ['cajas=%7Bmalo', 'cajas', {}],
      ['cajas=%5B1%5D', 'cajas', {}],
      ['cajas=null', 'cajas', {}],
      ['ocultas=%7B%7D', 'ocultas', []],
      ['ocultas=%E0%A4%A', 'ocultas', []],
      ['extras=%22texto%22', 'extras', []],
      ['orientacion=diagonal', 'orientacion', ''],
      ['estilo=', 'estilo', 'gaming']
    ];
    for (const [q, clave, esperado] of casos) {
      assert.deepEqual(r.parametrosVista('?vista=escena&' + q)[clave], esperado, q);
    }
  });

  it('los ajustes de la vista: una escena de 16 x 11 sin fondo con la piel de su escena', () => {
    const pieles = r.ESTILOS_ESCENA.map((e) => r.configVistaEscena(r.parametrosVista('?vista=escena&estilo=' + e)).tema);
    assert.deepEqual(pieles, ['gaming', 'hud', 'claro', 'azul', 'didoraziz', 'violeta', 'naranja', 'colores', 'cristal']);
    const c = r.configVistaEscena(r.parametrosVista('?vista=escena&estilo=otra&ocultas=%5B2%5D'));
    assert.equal(c.tema, 'zunel');
    assert.deepEqual(c.widgets, [{
      id: 'escena-vista', tipo: 'escena', nombre: 'Escena', x: 0, y: 0, w: 16, h: 11, visible: true, forma: 'sin_fondo',
      opciones: { estilo: 'otra', cajas: {}, ocultas: [2], extras: [] }
    }]);
    assert.equal(r.estiloEscena('otra'), 'gaming');
  });
});

describe('cajas de la dirección con el id de un acceso guardado', () => {
  const escena = (extras) => ({ id: 'esc-' + extras.length, tipo: 'escena', opciones: { extras } });
  const GUARDADOS = [
    { id: 'a', tipo: 'reloj', nombre: 'Reloj A' },
    escena([{ id: 'a', tipo: 'acceso', nombre: 'Caja A' }, { id: 'b', tipo: 'texto', nombre: 'Nota B' }, null, 'x', { id: 'c', tipo: 'acceso', nombre: 'Caja C' }]),
    { id: 'c', tipo: 'acceso', nombre: 'Cuadro C' },
    { id: 'd', tipo: 'acceso', nombre: 'Cuadro D' },
    escena([{ id: 'd', tipo: 'acceso', nombre: 'Caja D' }]),
    { tipo: 'escena', opciones: { extras: 'no' } },
    { tipo: 'escena', opciones: null },
    null
  ];

  it('se busca como lo busca el programa al pulsar: el primero en la lista, cuadro o caja, y solo de acceso', () => {
    const casos = [['a', 'Caja A'], ['b', null], ['c', 'Caja C'], ['d', 'Cuadro D'], ['zz', null], [7, null], [undefined, null]];
    for (const [id, nombre] of casos) {
      const g = r.accesoGuardado(GUARDADOS, id);
      assert.equal(g ? g.nombre : null, nombre, String(id));
    }
    assert.equal(r.accesoGuardado(null, 'a'), null);
    assert.equal(r.accesoGuardado({ a: { id: 'a', tipo: 'acceso' } }, 'a'), null);
  });

  it('la caja toma nombre, icono y color del acceso guardado, y de la dirección solo su lugar y si se ve', () => {
    const guardados = [{ id: 'correo', tipo: 'acceso', nombre: 'Correo', icono: 'C', color: '#38bdf8', target: 'https://correo', tipo_acceso: 'url' }];
    const enlace = { id: 'correo', tipo: 'texto', nombre: 'Toca aquí', icono: '👉', color: 'red', target: 'otra', opciones: { texto: 'Toca aquí' }, visible: false, l: 0, t: 5, w: 10 };
    assert.deepEqual(r.extraSegura(enlace, guardados), { id: 'correo', tipo: 'acceso', nombre: 'Correo', icono: 'C', color: '#38bdf8', visible: false, l: 0, t: 5, w: 10 });
    const nueva = { id: 'extra-1', tipo: 'acceso', nombre: 'Nueva' };
    assert.equal(r.extraSegura(nueva, guardados), nueva, 'una caja que no nombra nada guardado se queda como viene');
    const v = r.parametrosVista('?vista=escena&extras=' + encodeURIComponent(JSON.stringify([enlace, nueva, 5])));
    assert.deepEqual(r.configVistaEscena(v, guardados).widgets[0].opciones.extras.map((e) => e && e.nombre), ['Correo', 'Nueva', undefined]);
    assert.deepEqual(r.configVistaEscena(v).widgets[0].opciones.extras, [enlace, nueva, 5], 'sin guardados, nada cambia');
  });
});

describe('geometría de las cajas', () => {
  it('la guardada solo vale con sus cuatro números; la vertical se refleja sobre la diagonal', () => {
    const cajas = { 0: { l: 1, t: 2, w: 27.5, h: 17 }, 1: { l: 1, t: 2, w: 3 }, 2: { l: '1', t: 2, w: 3, h: 4 }, 3: null };
    assert.deepEqual(r.geometriaGuardada(cajas, 0), [1, 2, 27.5, 17]);
    for (const i of [1, 2, 3, 4]) assert.equal(r.geometriaGuardada(cajas, i), null, 'caja ' + i);
    assert.equal(r.geometriaGuardada([{ l: 1, t: 1, w: 1, h: 1 }], 0), null);
    assert.deepEqual(r.transponer([1, 2, 27.5, 17]), [2, 1, 17, 27.5]);
  });

  it('una caja añadida sin geometría va a 38, 38, 24 x 24 y un 0 guardado se queda en 0', () => {
    assert.deepEqual(r.geometriaExtra({}), [38, 38, 24, 24]);
    assert.deepEqual(r.geometriaExtra({ l: 0, t: 0, w: 10, h: 'x' }), [0, 0, 10, 24]);
    assert.deepEqual(r.geometriaExtra({ l: null, t: NaN, w: 5, h: 6 }), [38, 38, 5, 6]);
  });

  it('ocultas cuenta números, no textos', () => {
    assert.equal(r.estaOculta([4], 4), true);
    assert.equal(r.estaOculta(['4'], 4), false);
    assert.equal(r.estaOculta(null, 4), false);
  });

  it('el color de una caja añadida solo pasa si es un color', () => {
    const bien = ['#60a5fa', '#FFF', 'red', 'rgba(0, 0, 0, .5)', 'hsl(200, 50%, 40%)', ' #abc '];
    const mal = ['red;position:fixed', 'url(x)', 'red" onclick="x', 'expression(alert(1))', '#12345678901', 'rgb(1,2,3);x:y', '', 7, null];
    assert.deepEqual(bien.map((c) => r.colorSeguro(c, 'D')), ['#60a5fa', '#FFF', 'red', 'rgba(0, 0, 0, .5)', 'hsl(200, 50%, 40%)', '#abc']);
    assert.deepEqual(mal.map((c) => r.colorSeguro(c, 'D')), mal.map(() => 'D'));
    assert.equal(r.registroExtra({ color: 'red;left:0' }).color, '#f7cb01');
  });

  it('una caja añadida se vuelve widget con los valores por defecto de un widget', () => {
    assert.deepEqual(r.registroExtra({ id: 'extra-1', tipo: 'acceso' }), {
      id: 'extra-1', tipo: 'acceso', nombre: '', visible: true, forma: 'redondeada', icono: '★', color: '#f7cb01',
      tipo_acceso: 'url', target: '', buscar: [], opciones: {}
    });
    const b = r.registroExtra({ tipo: 'texto', nombre: 'N', opciones: { texto: 'hola' }, buscar: 'no', visible: false });
    assert.equal(b.visible, true);
    assert.deepEqual(b.buscar, []);
    assert.deepEqual(b.opciones, { texto: 'hola' });
  });
});
