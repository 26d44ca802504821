'use strict';
// Reglas del editor de escenas sin navegador: estado privado, dirección del marco, arrastre, cosecha y cajas nuevas.
const { it } = require('node:test');
const assert = require('node:assert/strict');

Object.assign(globalThis, require('../../web/configurar/datos.js'));
const e = require('../../web/configurar/reglas-editor.js');
const { parametrosVista } = require('../../web/panel/reglas-escena.js');

it('el estado del editor es una copia: cambiarlo no toca el cuadro; sin estilo es "gaming" y "auto" se ve en horizontal', () => {
  const w = { tipo: 'escena', opciones: { estilo: 'hud', cajas: { 3: { l: 1, t: 2, w: 3, h: 4 } }, ocultas: [2], extras: [{ id: 'extra-1', visible: true }] } };
  const antes = JSON.stringify(w);
  const s = e.estadoEditor(w, 'vertical');
  s.cajas['3'].l = 50;
  s.ocultas.push(4);
  s.extras[0].visible = false;
  assert.equal(JSON.stringify(w), antes);
  assert.deepEqual([s.estilo, s.vertical], ['hud', true]);
  const vacio = e.estadoEditor({ tipo: 'escena' }, 'auto');
  assert.deepEqual([vacio.estilo, vacio.cajas, vacio.ocultas, vacio.extras, vacio.vertical], ['gaming', {}, [], [], false]);
  const raro = e.estadoEditor({ opciones: { cajas: [1], ocultas: 'x', extras: {} } }, 'horizontal');
  assert.deepEqual([raro.cajas, raro.ocultas, raro.extras], [{}, [], []], 'formas que no sirven empiezan vacías');
});

it('la dirección del marco la lee el panel tal cual, también con textos hostiles', () => {
  const s = e.estadoEditor({ opciones: { estilo: 'claro' } }, 'vertical');
  s.cajas = { 0: { l: 12.5, t: 0, w: 4, h: 96 } };
  s.ocultas = [1, 7];
  s.extras = [{ id: 'extra-9', nombre: 'a&b=c+d %20 "x" <b>#', opciones: { texto: 'línea 1\nlínea 2' } }];
  const url = e.direccionMarco(s);
  assert.ok(url.startsWith('/?vista=escena&estilo=claro&cajas='));
  assert.ok(url.endsWith('&orientacion=vertical'));
  assert.deepEqual(parametrosVista(url.slice(1)), { estilo: 'claro', cajas: s.cajas, ocultas: s.ocultas, extras: s.extras, orientacion: 'vertical' });
  s.vertical = false;
  assert.equal(parametrosVista(e.direccionMarco(s).slice(1)).orientacion, 'horizontal');
});

it('mover deja el borde izquierdo y el de arriba entre 0 y 96; el tamaño no baja de 4 ni tiene tope', () => {
  const inicio = { l: 10, t: 20, w: 30, h: 40 };
  const casos = [
    ['a la derecha del todo', 500, 0, false, { l: 96, t: 20, w: 30, h: 40 }],
    ['arriba a la izquierda de más', -50, -50, false, { l: 0, t: 0, w: 30, h: 40 }],
    ['abajo del todo', 0, 300, false, { l: 10, t: 96, w: 30, h: 40 }],
    ['sin redondear', 2.345, -1.25, false, { l: 12.345, t: 18.75, w: 30, h: 40 }],
    ['achicar de más', -100, -39, true, { l: 10, t: 20, w: 4, h: 4 }],
    ['agrandar más allá de la escena', 200, 100, true, { l: 10, t: 20, w: 230, h: 140 }]
  ];
  for (const [nombre, dx, dy, redim, esperado] of casos) assert.deepEqual(e.arrastreCaja(inicio, dx, dy, redim), esperado, nombre);
});

it('el lugar de una caja es su valor propio en % o lo medido; la cosecha lo guarda en horizontal', () => {
  const medido = [1.5, 2.5, 3.5, 4.5];
  const casos = [
    ['todo en %', { left: '12.345%', top: '0%', width: '27.5%', height: '96%' }, [12.345, 0, 27.5, 96]],
    ['anclada a la derecha, sin ancho', { right: '3%', top: '3.5%' }, [1.5, 3.5, 3.5, 4.5]],
    ['centrada con margen: la izquierda se mide', { left: '50%', top: '9%', width: '46em', height: '46em', marginLeft: '-23em' }, [1.5, 9, 3.5, 4.5]],
    ['margen a cero', { left: '50%', top: '9%', width: '20%', height: '20%', marginLeft: '0px' }, [50, 9, 20, 20]],
    ['en píxeles', { left: '10px', top: 'auto', width: '', height: 'calc(10% + 2px)' }, medido]
  ];
  for (const [nombre, estilo, esperado] of casos) assert.deepEqual(e.lugarCaja(estilo, medido), esperado, nombre);
  assert.deepEqual([12.345, 33.36, 7.04, 0.05, 96].map(e.pct), [12.3, 33.4, 7, 0.1, 96]);
  const s = { cajas: { 1: { l: 1, t: 1, w: 1, h: 1 } }, extras: [{ id: 'extra-5', tipo: 'reloj', l: 38 }, { id: 'extra-6' }] };
  e.guardarCosecha(s, 4, null, [10, 20, 30, 40], false);
  e.guardarCosecha(s, 1, null, [10, 20, 30, 40], true);
  e.guardarCosecha(s, 15, 'extra-5', [5, 6, 7, 8], true);
  e.guardarCosecha(s, 16, 'extra-no-existe', [5, 6, 7, 8], false);
  assert.deepEqual(s, {
    cajas: { 1: { l: 20, t: 10, w: 40, h: 30 }, 4: { l: 10, t: 20, w: 30, h: 40 } },
    extras: [{ id: 'extra-5', tipo: 'reloj', l: 6, t: 5, w: 8, h: 7 }, { id: 'extra-6' }]
  });
});

it('cada tipo de caja nueva nace en el centro con sus cambios; ninguna escena dentro de otra', () => {
  const base = (tipo) => ({ id: 'extra-500000', tipo, nombre: etiquetaTipo(tipo), visible: true, l: 38, t: 34, w: 24, h: 28, opciones: {} });
  const casos = {
    acceso: Object.assign(base('acceso'), { w: 18, h: 20, icono: '★', color: '#f7cb01', tipo_acceso: 'url', target: 'https://' }),
    hora_clima: Object.assign(base('hora_clima'), { opciones: { formato24: false, mostrar_fecha: true, mostrar_clima: true } }),
    estado: Object.assign(base('estado'), { opciones: { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true } }),
    medidor: Object.assign(base('medidor'), { w: 16, h: 26, color: '#f7cb01', opciones: { metrica: 'cpu', estilo: 'anillo' } }),
    multimedia: Object.assign(base('multimedia'), { opciones: { volumen: true, silencio: true } }),
    acciones: Object.assign(base('acciones'), { opciones: { acciones: ['bloquear', 'captura', 'pantalla'] } }),
    recordatorios: Object.assign(base('recordatorios'), { opciones: { texto: 'Primera tarea\nSegunda tarea' } }),
    texto: Object.assign(base('texto'), { opciones: { texto: 'Nota' } }),
    reloj: base('reloj'), clima: base('clima'), grafica: base('grafica'), calendario: base('calendario'), dona: base('dona')
  };
  assert.deepEqual(e.tiposCaja().map((t) => t[0]), TIPOS.map((t) => t[0]).filter((t) => t !== 'escena'));
  for (const [tipo] of e.tiposCaja()) assert.deepEqual(e.nuevaCaja(tipo, [], () => 0.5), casos[tipo], tipo);
  const a = e.nuevaCaja('acciones', []);
  a.opciones.acciones.push('silencio');
  assert.deepEqual(e.nuevaCaja('acciones', []).opciones.acciones, ['bloquear', 'captura', 'pantalla'], 'cada caja con su lista');
  const numeros = [0.5, 0.5, 0.25];
  assert.equal(e.nuevaCaja('reloj', [{ id: 'extra-500000' }], () => numeros.shift()).id, 'extra-250000', 'sin repetir un id de la escena');
});

it('etiquetas, quitar y recuperar: las de la escena por su número, las añadidas se quedan en la lista', () => {
  assert.equal(e.etiquetaCaja('  💻 CPU\n\n  Procesador   12 %  ', 0), '💻 CPU Procesador 12 %');
  assert.equal(e.etiquetaCaja('🧠 '.repeat(20), 1), '🧠 '.repeat(13).trim(), 'corta en 26 caracteres sin partir un emoji');
  assert.equal(e.etiquetaCaja(' \n ', 6), 'Caja 7');
  const s = { ocultas: [], etiquetas: { 0: 'CPU' }, extras: [{ id: 'extra-1', tipo: 'reloj', nombre: '' }, { id: 'extra-2', tipo: 'raro' }, { id: 'extra-3', nombre: 'Mi nota' }, { id: 'extra-4' }] };
  e.quitarCaja(s, 0, null);
  e.quitarCaja(s, 0, null);
  e.quitarCaja(s, 5, null);
  ['extra-1', 'extra-2', 'extra-3', 'extra-4'].forEach((id) => e.quitarCaja(s, 20, id));
  assert.deepEqual(s.ocultas, [0, 5], 'una sola vez');
  assert.equal(s.extras.length, 4);
  const l = e.recuperables(s);
  assert.deepEqual(l.map((r) => r.texto), ['↩ Recuperar: CPU', '↩ Recuperar: Caja 6', '↩ Recuperar: Reloj', '↩ Recuperar: raro', '↩ Recuperar: Mi nota', '↩ Recuperar: Caja']);
  e.recuperarCaja(s, l[0]);
  e.recuperarCaja(s, l[4]);
  assert.deepEqual(s.ocultas, [5]);
  assert.deepEqual(s.extras.map((x) => x.visible), [false, false, true, false]);
  assert.deepEqual(e.recuperables({ ocultas: [], etiquetas: {}, extras: [{ id: 'x', visible: true }, null] }), []);
});
