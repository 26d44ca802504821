'use strict';
// Reglas de colocación de la página de configuración, cargadas en node sin navegador.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const c = require('../../web/configurar/colocacion.js');

const R = (x, y, w, h) => ({ x, y, w, h });
const W = (id, x, y, w, h, visible) => ({ id, x, y, w, h, visible: visible !== false });
const pos = (cfg) => cfg.widgets.map((w) => [w.id, w.x, w.y, w.w, w.h]);

describe('solapa', () => {
  it('cuenta solo las celdas compartidas', () => {
    const casos = [
      ['lado con lado (una acaba en la columna 4, la otra empieza ahí)', R(0, 0, 4, 2), R(4, 0, 3, 2), false],
      ['una encima de otra, tocándose', R(0, 0, 4, 2), R(0, 2, 4, 2), false],
      ['solo una esquina', R(0, 0, 2, 2), R(2, 2, 2, 2), false],
      ['una celda en común', R(0, 0, 3, 3), R(2, 2, 3, 3), true],
      ['una dentro de otra', R(0, 0, 8, 8), R(3, 3, 1, 1), true],
      ['cruzadas sin esquinas dentro', R(2, 0, 1, 6), R(0, 2, 6, 1), true]
    ];
    for (const [nombre, a, b, esperado] of casos) {
      assert.equal(c.solapa(a, b), esperado, nombre);
      assert.equal(c.solapa(b, a), esperado, nombre + ' (al revés)');
    }
  });
});

describe('buscarHueco', () => {
  const rej = { columnas: 16, filas: 11 };
  it('elige la celda más cercana; en empate la fila de arriba y luego la izquierda', () => {
    // Libres a distancia 2 de (0, 0): (2, 0), (1, 1) y (0, 2); gana (2, 0).
    const colocados = [R(0, 0, 2, 1), R(0, 1, 1, 1)];
    assert.deepEqual(c.buscarHueco(1, 1, colocados, 0, 0, { columnas: 3, filas: 3 }), { x: 2, y: 0 });
    assert.deepEqual(c.buscarHueco(1, 1, [R(5, 5, 1, 1)], 5, 5, rej), { x: 5, y: 4 }, 'arriba gana a izquierda, derecha y abajo');
    assert.deepEqual(c.buscarHueco(2, 1, [R(4, 0, 2, 1)], 4, 0, { columnas: 16, filas: 1 }), { x: 2, y: 0 }, 'en la misma fila, la izquierda');
  });

  it('no encuentra sitio cuando no cabe', () => {
    const casos = [
      ['17 de ancho en 16 columnas', 17, 1, [], rej],
      ['12 de alto en 11 filas', 1, 12, [], rej],
      ['rejilla llena', 1, 1, [R(0, 0, 16, 11)], rej],
      ['hueco de 3 para uno de 4', 4, 1, [R(0, 0, 6, 11), R(9, 0, 7, 11)], rej]
    ];
    for (const [nombre, ancho, alto, colocados, r] of casos) assert.equal(c.buscarHueco(ancho, alto, colocados, 0, 0, r), null, nombre);
    assert.deepEqual(c.buscarHueco(16, 11, [], 3, 3, rej), { x: 0, y: 0 }, 'el tamaño exacto de la rejilla cabe');
  });

  it('sin rejilla usa 16 por 11', () => {
    assert.deepEqual(c.buscarHueco(16, 11, [], 0, 0), { x: 0, y: 0 });
    assert.equal(c.buscarHueco(17, 1, [], 0, 0), null);
    assert.deepEqual(c.tamRejilla({}), { columnas: 16, filas: 11 });
    assert.deepEqual(c.tamRejilla({ columnas: 0, filas: 0 }), { columnas: 16, filas: 11 });
    assert.deepEqual(c.tamRejilla({ columnas: 40, filas: 2 }), { columnas: 40, filas: 2 }, 'la página no recorta');
  });
});

describe('resolverSolapes', () => {
  it('el cuadro fijo se queda y el vecino va al hueco más cercano a su sitio', () => {
    const cfg = { widgets: [W('a', 0, 0, 4, 3), W('b', 4, 0, 4, 3), W('c', 8, 0, 4, 3)] };
    cfg.widgets[0].x = 5; // "a" soltado encima de "b"
    assert.equal(c.resolverSolapes(0, cfg), true);
    assert.deepEqual(pos(cfg), [['a', 5, 0, 4, 3], ['b', 1, 0, 4, 3], ['c', 9, 0, 4, 3]]);
  });

  it('sin fijo manda el orden de la lista: el de después se mueve', () => {
    const cfg = { widgets: [W('a', 0, 0, 4, 4), W('b', 2, 2, 4, 4)] };
    assert.equal(c.resolverSolapes(-1, cfg), true);
    assert.deepEqual(pos(cfg), [['a', 0, 0, 4, 4], ['b', 4, 2, 4, 4]]);
  });

  it('un cuadro oculto no empuja, no es empujado y no ocupa sitio', () => {
    const cfg = { widgets: [W('oculto', 0, 0, 8, 6, false), W('b', 2, 2, 3, 3), W('c', 0, 0, 2, 2)] };
    assert.equal(c.resolverSolapes(0, cfg), true);
    assert.deepEqual(pos(cfg), [['oculto', 0, 0, 8, 6], ['b', 2, 2, 3, 3], ['c', 0, 0, 2, 2]]);
    const otro = { widgets: [W('a', 0, 0, 16, 11), W('oculto', 3, 3, 4, 4, false)] };
    assert.equal(c.resolverSolapes(-1, otro), true, 'un oculto encima de todo no necesita sitio');
  });

  it('si alguien no cabe devuelve false, y la foto lo deja todo como antes del arrastre', () => {
    const cfg = { columnas: 8, filas: 4, widgets: [W('a', 0, 0, 4, 4), W('b', 4, 0, 2, 4), W('c', 6, 0, 2, 4)] };
    const foto = c.fotoPosiciones(cfg);
    cfg.widgets[0].w = 6; // "a" ensanchado sobre "b": "b" no tiene adónde ir
    assert.equal(c.resolverSolapes(0, cfg), false);
    c.restaurarPosiciones(foto, cfg);
    assert.deepEqual(pos(cfg), [['a', 0, 0, 4, 4], ['b', 4, 0, 2, 4], ['c', 6, 0, 2, 4]]);
  });

  it('la foto guarda y devuelve también la visibilidad, solo de los cuadros que hay en las dos listas', () => {
    const cfg = { widgets: [W('a', 1, 2, 3, 4), W('b', 0, 0, 1, 1, false)] };
    const foto = c.fotoPosiciones(cfg);
    assert.deepEqual(foto, [{ x: 1, y: 2, w: 3, h: 4, visible: true }, { x: 0, y: 0, w: 1, h: 1, visible: false }]);
    Object.assign(cfg.widgets[1], { visible: true, x: 5 });
    cfg.widgets.push(W('nuevo', 9, 9, 1, 1));
    c.restaurarPosiciones(foto, cfg);
    assert.deepEqual(cfg.widgets.map((w) => [w.x, w.visible]), [[1, true], [0, false], [9, true]]);
  });
});

describe('aplicarPaso', () => {
  const rej = { columnas: 16, filas: 11 };
  it('suma un paso y lo mantiene dentro de la rejilla', () => {
    const casos = [
      ['+ en el ancho pegado al borde derecho crece hacia la izquierda', W('a', 12, 0, 4, 2), 'w', 1, [11, 0, 5, 2]],
      ['+ en el alto pegado abajo crece hacia arriba', W('a', 0, 9, 2, 2), 'h', 1, [0, 8, 2, 3]],
      ['− en x desde 0 se queda en 0', W('a', 0, 0, 2, 2), 'x', -1, [0, 0, 2, 2]],
      ['− en el ancho desde 1 se queda en 1', W('a', 3, 3, 1, 1), 'w', -1, [3, 3, 1, 1]],
      ['+ en x al borde no sale', W('a', 14, 0, 2, 2), 'x', 1, [14, 0, 2, 2]],
      ['+ en el ancho de la rejilla entera se queda en 16', W('a', 0, 0, 16, 2), 'w', 1, [0, 0, 16, 2]],
      ['un paso normal', W('a', 3, 3, 2, 2), 'y', 1, [3, 4, 2, 2]]
    ];
    for (const [nombre, w, campo, delta, esperado] of casos) {
      c.aplicarPaso(w, campo, delta, rej);
      assert.deepEqual([w.x, w.y, w.w, w.h], esperado, nombre);
    }
  });
});

describe('arrastre', () => {
  const rej = { columnas: 16, filas: 11 };
  it('los píxeles pasan a celdas redondeando media celda hacia arriba', () => {
    const px = [-75, -50, -26, -25, 0, 24, 25, 49, 149];
    assert.deepEqual(px.map((v) => c.aCeldas(v, 50)), [-1, -1, -1, 0, 0, 0, 1, 1, 3]);
  });

  it('mover no sale de la rejilla; redimensionar no pasa del borde y no baja de 1', () => {
    const ini = { x: 14, y: 2, w: 2, h: 3 };
    assert.deepEqual(c.geometriaArrastre(ini, 5, 0, true, rej), { x: 14, y: 2, w: 2, h: 3 }, 'en la columna 14 el ancho no pasa de 2');
    assert.deepEqual(c.geometriaArrastre(ini, -5, -9, true, rej), { x: 14, y: 2, w: 1, h: 1 });
    assert.deepEqual(c.geometriaArrastre(ini, 3, 20, false, rej), { x: 14, y: 8, w: 2, h: 3 });
    assert.deepEqual(c.geometriaArrastre(ini, -20, -1, false, rej), { x: 0, y: 1, w: 2, h: 3 });
  });
});

describe('teclado en la vista previa', () => {
  it('las flechas por su nombre o, en Safari 9, por su código; otra tecla no es un paso', () => {
    const casos = [['ArrowLeft', 0, [-1, 0]], ['ArrowUp', 0, [0, -1]], ['Right', 0, [1, 0]], [undefined, 40, [0, 1]],
      [undefined, 37, [-1, 0]], ['Enter', 13, null], [undefined, 65, null]];
    for (const [key, codigo, esperado] of casos) assert.deepEqual(c.direccionTecla(key, codigo), esperado, key + ' ' + codigo);
  });

  it('una flecha es un arrastre de una celda, con la misma reparación y vuelta atrás', () => {
    const cfg = () => ({ columnas: 16, filas: 11, widgets: [W('a', 0, 0, 4, 3), W('b', 4, 0, 4, 3), W('oculto', 0, 5, 3, 3, false)] });
    const casos = [
      ['derecha: empuja al vecino a su hueco más cercano', 0, 1, 0, false, true, [['a', 1, 0, 4, 3], ['b', 5, 0, 4, 3]]],
      ['izquierda en el borde: no hay paso', 0, -1, 0, false, 'tope', [['a', 0, 0, 4, 3], ['b', 4, 0, 4, 3]]],
      ['con Mayúsculas abajo: más alto', 0, 0, 1, true, true, [['a', 0, 0, 4, 4], ['b', 4, 0, 4, 3]]],
      ['con Mayúsculas a la izquierda: más estrecho, no menos de 1', 1, -1, 0, true, true, [['a', 0, 0, 4, 3], ['b', 4, 0, 3, 3]]],
      ['un oculto se mueve sin empujar a nadie', 2, 0, -1, false, true, [['a', 0, 0, 4, 3], ['b', 4, 0, 4, 3], ['oculto', 0, 4, 3, 3]]]
    ];
    for (const [nombre, i, dx, dy, tam, resultado, esperado] of casos) {
      const x = cfg();
      assert.equal(c.moverConTeclas(x, i, dx, dy, tam), resultado, nombre);
      assert.deepEqual(pos(x).slice(0, esperado.length), esperado, nombre);
    }
    // Sin sitio para el vecino todo queda como estaba.
    const lleno = { columnas: 8, filas: 3, widgets: [W('a', 0, 0, 4, 3), W('b', 4, 0, 4, 3)] };
    assert.equal(c.moverConTeclas(lleno, 0, 1, 0, true), false);
    assert.deepEqual(pos(lleno), [['a', 0, 0, 4, 3], ['b', 4, 0, 4, 3]]);
  });

  it('el lugar dicho desde 1, y si está oculto', () => {
    assert.equal(c.describirLugar(W('a', 0, 2, 4, 3)), 'columna 1, fila 3, 4 por 3 celdas');
    assert.equal(c.describirLugar(W('a', 15, 10, 1, 1, false)), 'columna 16, fila 11, 1 por 1 celdas, oculto');
  });
});

describe('ubicarAccesos', () => {
  it('pone los accesos en cuadrícula y oculta los que pasan del máximo', () => {
    const accesos = [0, 1, 2, 3, 4].map((i) => ({ id: 'a' + i, w: 9, h: 9, opciones: i === 0 ? { otra: 1 } : undefined }));
    const lista = [{ id: 'reloj' }];
    const r = c.ubicarAccesos(lista, accesos, 4, 3, 2, 3, 2, '', 'pildora', 3);
    assert.equal(r, lista);
    assert.deepEqual(r.map((w) => [w.id, w.visible, w.x, w.y, w.w, w.h]), [
      ['reloj', undefined, undefined, undefined, undefined, undefined],
      ['a0', true, 4, 3, 3, 2], ['a1', true, 7, 3, 3, 2], ['a2', true, 4, 5, 3, 2],
      ['a3', false, 0, 0, 9, 9], ['a4', false, 0, 0, 9, 9]]);
    assert.deepEqual(r[1].opciones, { otra: 1, estilo: 'pildora' });
    assert.equal(r[1].forma, 'redondeada');
    assert.equal(r[4].forma, undefined, 'los ocultos no cambian de forma');
  });
});
