'use strict';
// Las plantillas sin navegador: lo que cada una construye y lo que conserva de los ajustes.
const { it } = require('node:test');
const assert = require('node:assert/strict');

// Los archivos de la página se apoyan en los globales de los que van antes, como en el navegador.
Object.assign(globalThis, require('../../web/configurar/datos.js'), require('../../web/configurar/colocacion.js'));
const { PLANTILLAS, accesosDe, ponerPlantilla } = require('../../web/configurar/reglas-plantillas.js');

const acceso = (i) => ({
  id: 'acc-' + i, tipo: 'acceso', nombre: 'App ' + i, visible: i % 2 === 0, x: i, y: 1, w: 2 + (i % 3), h: 1 + (i % 2),
  icono: 'A' + i, color: '#123456', tipo_acceso: 'programa', target: 'C:\\App' + i + '.exe', buscar: ['app' + i + '.exe'],
  args: ['--n', String(i)], futura: { k: i }, forma: 'hexagonal', opciones: { estilo: 'pildora', propia: i }
});

function ajustes(nAccesos) {
  const accesos = Array.from({ length: nAccesos }, (_, i) => acceso(i));
  // Los accesos van mezclados con otros cuadros: se toman en el orden de la lista.
  const widgets = [{ id: 'r', tipo: 'reloj', nombre: 'Reloj', visible: true, x: 0, y: 0, w: 4, h: 3, opciones: { formato24: true } }];
  accesos.forEach((a, i) => { widgets.push(a); if (i === 3) widgets.push({ id: 'n', tipo: 'texto', x: 9, y: 9, w: 1, h: 1, visible: true }); });
  return {
    titulo: 'Mi panel', ciudad: 'Cali', lat: 3.45, lon: -76.53, puerto: 9000, pin: '4821', fondo_imagen: 'https://x/f.jpg',
    orientacion: 'vertical', tema: 'grafito', acento: '#ff0000', barra_lateral: true, columnas: 20, filas: 14, widgets
  };
}

const sinAccesos = (c) => c.widgets.filter((w) => w.tipo !== 'acceso');
const forma = (w) => [w.tipo, w.nombre, w.x, w.y, w.w, w.h, w.visible, w.forma, w.opciones];

const ESCENAS = {
  gaming: ['gaming', 'Escena Gaming', 'gaming'],
  hud: ['hud', 'Escena HUD', 'hud'],
  didoraziz: ['didoraziz', 'Escena DidorAziz verde', 'verde'],
  violeta: ['violeta', 'Escena Violeta cristal', 'violeta'],
  naranja: ['naranja', 'Escena Grafito naranja', 'naranja'],
  colores: ['colores', 'Escena Casa inteligente', 'casa'],
  cristal: ['cristal', 'Escena Cristal atardecer', 'cristal'],
  claro: ['claro', 'Escena Claro naranja', 'claro'],
  azul: ['azul', 'Escena Azul oscuro', 'azul']
};

const TODOS = { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true };
const PROPIAS = {
  zunel: ['zunel', [
    ['hora_clima', 'Hora y clima', 0, 0, 4, 8, true, 'redondeada', { formato24: false, mostrar_fecha: true, mostrar_clima: true }],
    ['estado', 'Estado del PC', 4, 0, 12, 3, true, 'redondeada', TODOS],
    ['multimedia', 'Multimedia', 0, 8, 10, 3, true, 'redondeada', { volumen: true, silencio: true }],
    ['acciones', 'Acciones rápidas', 10, 8, 6, 3, true, 'redondeada', { acciones: ['bloquear', 'captura', 'pantalla'] }]
  ]],
  negro: ['negro', [
    ['grafica', 'Rendimiento', 0, 0, 10, 5, true, 'redondeada', { estilo: 'ondas' }],
    ['medidor', 'CPU', 10, 0, 6, 5, true, 'redondeada', { metrica: 'cpu', estilo: 'degradado' }],
    ['estado', 'Estado del PC', 0, 5, 10, 3, true, 'redondeada', Object.assign({}, TODOS, { estilo: 'numeros' })],
    ['hora_clima', 'Hora y clima', 10, 5, 6, 3, true, 'redondeada', { estilo: 'digital', mostrar_fecha: true, mostrar_clima: true }]
  ]]
};

it('once plantillas en el orden de la página, con su tira y su acento', () => {
  assert.deepEqual(PLANTILLAS.map((p) => p.id),
    ['zunel', 'gaming', 'hud', 'didoraziz', 'violeta', 'naranja', 'colores', 'cristal', 'claro', 'azul', 'negro']);
  for (const p of PLANTILLAS) {
    assert.ok(p.nombre && p.desc, p.id);
    assert.match(p.fondo, /^linear-gradient\(/, p.id);
    assert.match(p.acento, /^#[0-9a-f]{6}$/, p.id);
  }
  assert.equal(PLANTILLAS[7].desc, 'Escena completa Liquid Glass: relojes de ciudades, calendario, recordatorios y clima por horas');
});

it('cada plantilla construye sus cuadros, su skin y la rejilla de accesos; con diez accesos', () => {
  for (const pl of PLANTILLAS) {
    const c = ponerPlantilla(ajustes(10), pl, accesosDe(ajustes(10).widgets));
    const accesos = c.widgets.filter((w) => w.tipo === 'acceso');
    assert.deepEqual(accesos.map((a) => a.id), Array.from({ length: 10 }, (_, i) => 'acc-' + i), pl.id + ': los diez, en su orden');
    const esc = ESCENAS[pl.id];
    if (esc) {
      assert.equal(c.tema, esc[0], pl.id);
      assert.deepEqual(c.widgets.map(forma)[0], ['escena', esc[1], 0, 0, 16, 11, true, 'sin_fondo', { estilo: esc[2] }], pl.id);
      assert.equal(c.widgets.length, 11, pl.id);
      // Todos ocultos en 0, 0 con su tamaño, su forma y su estilo de siempre.
      accesos.forEach((a, i) => {
        assert.deepEqual([a.visible, a.x, a.y, a.w, a.h, a.forma, a.opciones.estilo], [false, 0, 0, 2 + (i % 3), 1 + (i % 2), 'hexagonal', 'pildora'], pl.id + ' ' + a.id);
      });
      continue;
    }
    const [tema, propias] = PROPIAS[pl.id];
    assert.equal(c.tema, tema);
    assert.deepEqual(sinAccesos(c).map(forma), propias, pl.id);
    const rejilla = pl.id === 'zunel'
      ? (i) => [true, 4 + (i % 4) * 3, 3 + Math.floor(i / 4) * 2, 3, 2, 'redondeada', 'tarjeta']
      : (i) => [true, i * 2, 8, 2, 3, 'redondeada', 'icono'];
    accesos.forEach((a, i) => {
      const esperado = i < 8 ? rejilla(i) : [false, 0, 0, 2 + (i % 3), 1 + (i % 2), 'hexagonal', 'pildora'];
      assert.deepEqual([a.visible, a.x, a.y, a.w, a.h, a.forma, a.opciones.estilo], esperado, pl.id + ' ' + a.id);
    });
    // En "zunel" los accesos van entre el estado y la multimedia.
    if (pl.id === 'zunel') assert.deepEqual(c.widgets.map((w) => w.tipo).slice(0, 3), ['hora_clima', 'estado', 'acceso']);
    // Los visibles no se pisan: la reparación no tuvo que mover nada.
    const vis = c.widgets.filter((w) => w.visible);
    for (let i = 0; i < vis.length; i++) for (let j = i + 1; j < vis.length; j++) assert.ok(!solapa(vis[i], vis[j]), pl.id + ': ' + vis[i].nombre + ' / ' + vis[j].nombre);
    for (const w of vis) assert.ok(w.x + w.w <= 16 && w.y + w.h <= 11, pl.id + ': ' + w.nombre + ' dentro de 16 x 11');
  }
});

it('los accesos conservan todo lo suyo; lo general queda y la skin, el acento, la barra y la rejilla vuelven a cero', () => {
  for (const pl of PLANTILLAS) {
    const antes = ajustes(3);
    const original = JSON.parse(JSON.stringify(antes));
    const c = ponerPlantilla(antes, pl, accesosDe(antes.widgets));
    for (const a of c.widgets.filter((w) => w.tipo === 'acceso')) {
      const o = original.widgets.find((w) => w.id === a.id);
      for (const k of ['id', 'nombre', 'icono', 'color', 'tipo_acceso', 'target', 'buscar', 'args', 'futura']) assert.deepEqual(a[k], o[k], pl.id + ' ' + k);
      assert.equal(a.opciones.propia, o.opciones.propia, pl.id + ': las demás opciones');
    }
    assert.deepEqual([c.barra_lateral, c.acento, c.columnas, c.filas], [false, '', 16, 11], pl.id);
    for (const k of ['titulo', 'ciudad', 'lat', 'lon', 'puerto', 'pin', 'fondo_imagen', 'orientacion']) assert.deepEqual(c[k], original[k], pl.id + ' ' + k);
    assert.ok(!c.widgets.some((w) => w.id === 'r' || w.id === 'n'), pl.id + ': el resto del diseño se va');
  }
  // Las copias son copias: los cuadros de antes no cambian.
  const c = ajustes(2);
  const viejos = c.widgets;
  const copia = JSON.stringify(viejos);
  ponerPlantilla(c, PLANTILLAS[0], accesosDe(c.widgets));
  assert.equal(JSON.stringify(viejos), copia);
});

it('sin accesos y sin lista de cuadros también se aplica; los ids nuevos son tipo-número', () => {
  const c = ponerPlantilla({ widgets: null }, PLANTILLAS[0], accesosDe(null));
  assert.equal(c.widgets.length, 4);
  for (const w of c.widgets) assert.match(w.id, new RegExp('^' + w.tipo + '-\\d{1,6}$'));
  assert.deepEqual(accesosDe([null, { tipo: 'acceso', id: 'a' }, 7]), [{ tipo: 'acceso', id: 'a' }]);
});
