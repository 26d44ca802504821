// Maquinaria de las escenas: vista de escena, cajas añadidas y disposición guardada de las cajas.
var TEMA_ESCENA = {
  gaming: 'gaming', hud: 'hud', claro: 'claro', azul: 'azul', verde: 'didoraziz',
  violeta: 'violeta', naranja: 'naranja', casa: 'colores', cristal: 'cristal'
};

function decodificar(s) {
  try { return decodeURIComponent(s.replace(/\+/g, ' ')); } catch (e) { return s; }
}

function leerVistaEscena() {
  var q = window.location.search || '';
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

function configVistaEscena() {
  var v = VISTA_ESCENA;
  return {
    titulo: 'ZUNEL VIZI',
    tema: Object.prototype.hasOwnProperty.call(TEMA_ESCENA, v.estilo) ? TEMA_ESCENA[v.estilo] : 'zunel',
    columnas: 16, filas: 11, barra_lateral: false,
    widgets: [{
      id: 'escena-vista', tipo: 'escena', nombre: 'Escena', x: 0, y: 0, w: 16, h: 11, visible: true, forma: 'sin_fondo',
      opciones: { estilo: v.estilo, cajas: v.cajas, ocultas: v.ocultas, extras: v.extras }
    }]
  };
}

/* Punto de enganche de las escenas: sus cajas y su geometría guardada llegan con su propio trabajo. */
function aplicarCajasEscena(el, w, vertical) {
  var cont = el.querySelector('.escena');
  if (!cont) { return; }
  for (var i = 0; i < cont.children.length; i++) {
    cont.children[i].setAttribute('data-caja', String(i));
  }
}
