// Reglas puras de las escenas, sin DOM: parámetros de la vista de escena, geometría guardada, transposición y cajas añadidas.
var ESTILOS_ESCENA = ['gaming', 'hud', 'claro', 'azul', 'verde', 'violeta', 'naranja', 'casa', 'cristal'];
var TEMA_ESCENA = {
  gaming: 'gaming', hud: 'hud', claro: 'claro', azul: 'azul', verde: 'didoraziz',
  violeta: 'violeta', naranja: 'naranja', casa: 'colores', cristal: 'cristal'
};
/* El usuario que saludan las escenas y el emblema de la marca: los mismos en todas. */
var NOMBRE_PILA = 'Nerea';
var EMBLEMA = '🦉';

function estiloEscena(e) {
  return ESTILOS_ESCENA.indexOf(e) >= 0 ? e : 'gaming';
}

function decodificar(s) {
  try { return decodeURIComponent(s.replace(/\+/g, ' ')); } catch (e) { return s; }
}

/* Parámetros de la vista de escena a partir de la consulta de la dirección; null fuera de ella. */
function parametrosVista(q) {
  q = q || '';
  if (q.indexOf('vista=escena') < 0) { return null; }
  var p = {};
  q.replace(/^\?/, '').split('&').forEach(function (par) {
    if (!par) { return; }
    var i = par.indexOf('=');
    var k = decodificar(i < 0 ? par : par.slice(0, i));
    if (!Object.prototype.hasOwnProperty.call(p, k)) { p[k] = i < 0 ? '' : decodificar(par.slice(i + 1)); }
  });
  function json(nombre, defecto, lista) {
    if (!Object.prototype.hasOwnProperty.call(p, nombre)) { return defecto; }
    try {
      var v = JSON.parse(p[nombre]);
      if (lista ? Array.isArray(v) : (v !== null && typeof v === 'object' && !Array.isArray(v))) { return v; }
    } catch (e) { /* se queda el valor por defecto */ }
    return defecto;
  }
  var o = p.orientacion;
  return {
    estilo: p.estilo ? p.estilo : 'gaming',
    cajas: json('cajas', {}, false),
    ocultas: json('ocultas', [], true),
    extras: json('extras', [], true),
    orientacion: o === 'vertical' || o === 'horizontal' ? o : ''
  };
}

/* El acceso que el programa abre al pulsar una caja con ese id, buscado como lo busca él: en el orden de la lista,
   un cuadro de acceso o una caja de acceso de una escena. null si ninguno. */
function accesoGuardado(widgets, id) {
  if (!Array.isArray(widgets) || typeof id !== 'string') { return null; }
  for (var i = 0; i < widgets.length; i++) {
    var w = widgets[i];
    if (!w || typeof w !== 'object') { continue; }
    if (w.id === id && w.tipo === 'acceso') { return w; }
    var extras = w.tipo === 'escena' && w.opciones && typeof w.opciones === 'object' ? w.opciones.extras : null;
    if (!Array.isArray(extras)) { continue; }
    for (var k = 0; k < extras.length; k++) {
      var e = extras[k];
      if (e && typeof e === 'object' && e.id === id && e.tipo === 'acceso') { return e; }
    }
  }
  return null;
}

/* La dirección de la vista de escena la puede escribir cualquiera: una caja con el id de un acceso guardado se
   dibuja con el nombre, el icono y el color de ese acceso, que es lo que se abre al pulsarla. De la dirección
   solo toma su lugar y si se ve. */
function extraSegura(e, widgets) {
  var g = e && typeof e === 'object' ? accesoGuardado(widgets, e.id) : null;
  if (!g) { return e; }
  var r = { id: e.id, tipo: 'acceso', nombre: g.nombre, icono: g.icono, color: g.color };
  ['visible', 'l', 't', 'w', 'h'].forEach(function (k) {
    if (Object.prototype.hasOwnProperty.call(e, k)) { r[k] = e[k]; }
  });
  return r;
}

/* Los ajustes de una sola escena que pinta la vista de escena; de los guardados (`widgets`) solo se miran los accesos. */
function configVistaEscena(v, widgets) {
  return {
    titulo: 'ZUNEL VIZI',
    tema: Object.prototype.hasOwnProperty.call(TEMA_ESCENA, v.estilo) ? TEMA_ESCENA[v.estilo] : 'zunel',
    columnas: 16, filas: 11, barra_lateral: false,
    widgets: [{
      id: 'escena-vista', tipo: 'escena', nombre: 'Escena', x: 0, y: 0, w: 16, h: 11, visible: true, forma: 'sin_fondo',
      opciones: {
        estilo: v.estilo, cajas: v.cajas, ocultas: v.ocultas,
        extras: v.extras.map(function (e) { return extraSegura(e, widgets); })
      }
    }]
  };
}

function esNumeroFinito(v) {
  return typeof v === 'number' && isFinite(v);
}

/* Geometría guardada de la caja i: [l, t, w, h] o null si falta o no se puede leer entera. */
function geometriaGuardada(cajas, i) {
  if (!cajas || typeof cajas !== 'object' || Array.isArray(cajas)) { return null; }
  if (!Object.prototype.hasOwnProperty.call(cajas, String(i))) { return null; }
  var g = cajas[String(i)];
  if (!g || typeof g !== 'object') { return null; }
  if (!esNumeroFinito(g.l) || !esNumeroFinito(g.t) || !esNumeroFinito(g.w) || !esNumeroFinito(g.h)) { return null; }
  return [g.l, g.t, g.w, g.h];
}

/* Una caja añadida sin geometría sale al centro; un 0 guardado es un borde, no un valor ausente. */
function geometriaExtra(e) {
  var def = [38, 38, 24, 24];
  return ['l', 't', 'w', 'h'].map(function (k, i) { return esNumeroFinito(e[k]) ? e[k] : def[i]; });
}

/* En vertical la escena se refleja sobre su diagonal, como la rejilla. */
function transponer(g) {
  return [g[1], g[0], g[3], g[2]];
}

function estaOculta(ocultas, i) {
  return Array.isArray(ocultas) && ocultas.indexOf(i) >= 0;
}

/* Un color de una caja añadida va a un atributo style: en la vista de escena llega de una dirección que cualquiera
   puede escribir, así que solo pasa un color (#hex, nombre, rgb/rgba/hsl/hsla) y no otras declaraciones. */
function colorSeguro(c, defecto) {
  var s = typeof c === 'string' ? c.trim() : '';
  return /^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{3,30}|(rgb|hsl)a?\([0-9.,%\s]+\))$/.test(s) ? s : defecto;
}

/* El widget que representa una caja añadida, con los valores por defecto de un widget. */
function registroExtra(e) {
  function o(k, d) { return e[k] === undefined || e[k] === null ? d : e[k]; }
  return {
    id: o('id', ''), tipo: o('tipo', ''), nombre: o('nombre', ''), visible: true,
    forma: o('forma', 'redondeada'), icono: o('icono', '★'), color: colorSeguro(e.color, '#f7cb01'),
    tipo_acceso: o('tipo_acceso', 'url'), target: o('target', ''),
    buscar: Array.isArray(e.buscar) ? e.buscar : [],
    opciones: e.opciones && typeof e.opciones === 'object' && !Array.isArray(e.opciones) ? e.opciones : {}
  };
}

/* Para que node cargue y pruebe estas reglas tal cual. */
if (typeof module !== 'undefined') {
  module.exports = { // eslint-disable-line no-undef
    ESTILOS_ESCENA: ESTILOS_ESCENA, TEMA_ESCENA: TEMA_ESCENA, estiloEscena: estiloEscena, parametrosVista: parametrosVista,
    configVistaEscena: configVistaEscena, accesoGuardado: accesoGuardado, extraSegura: extraSegura, geometriaGuardada: geometriaGuardada, geometriaExtra: geometriaExtra,
    transponer: transponer, estaOculta: estaOculta, colorSeguro: colorSeguro, registroExtra: registroExtra
  };
}
