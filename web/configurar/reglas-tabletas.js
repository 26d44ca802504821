// Reglas sin DOM de la tarjeta "Tabletas emparejadas": qué filas se muestran y cómo se escribe cuándo se vio cada tableta.

var CADA_TABLETAS = 30000;
var MESES_CORTOS = ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sept', 'oct', 'nov', 'dic'];

function dosCifras(n) { return (n < 10 ? '0' : '') + n; }

function mismoDia(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/* Un instante en hora local, corto: "hoy, 21:05", "ayer, 09:12" o "3 dic 2026"; '' si no es un instante. */
function fechaCorta(ms, ahora) {
  if (typeof ms !== 'number' || !isFinite(ms) || ms <= 0) { return ''; }
  var d = new Date(ms);
  var hoy = new Date(ahora);
  // Ayer por el calendario, no 24 horas atrás: los días con cambio de hora duran 23 o 25.
  var ayer = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - 1);
  var hora = dosCifras(d.getHours()) + ':' + dosCifras(d.getMinutes());
  if (mismoDia(d, hoy)) { return 'hoy, ' + hora; }
  if (mismoDia(d, ayer)) { return 'ayer, ' + hora; }
  return d.getDate() + ' ' + MESES_CORTOS[d.getMonth()] + ' ' + d.getFullYear();
}

/* Las tabletas de una respuesta de "/api/tabletas", en su orden, sin ids repetidos ni entradas rotas; null si la
   respuesta no trae la lista. */
function listaTabletas(d) {
  if (!d || typeof d !== 'object' || !Array.isArray(d.tabletas)) { return null; }
  var vistos = {};
  var l = [];
  d.tabletas.forEach(function (t) {
    if (!t || typeof t !== 'object' || typeof t.id !== 'string' || !t.id || t.id.length > 128) { return; }
    if (Object.prototype.hasOwnProperty.call(vistos, t.id)) { return; }
    vistos[t.id] = true;
    l.push({
      id: t.id,
      nombre: typeof t.nombre === 'string' && t.nombre.trim() ? t.nombre.trim() : 'Tableta',
      direccion: typeof t.direccion === 'string' ? t.direccion.trim() : '',
      primera: t.primera_ms, ultima: t.ultima_ms, esta: t.esta === true
    });
  });
  return l;
}

/* Los textos de una fila. */
function textosTableta(t, ahora) {
  var ultima = fechaCorta(t.ultima, ahora);
  var primera = fechaCorta(t.primera, ahora);
  return {
    nombre: t.nombre,
    direccion: t.direccion ? 'Dirección: ' + t.direccion : '',
    ultima: ultima ? 'Última vez: ' + ultima : '',
    primera: primera ? 'Emparejada: ' + primera : '',
    boton: 'Desconectar ' + t.nombre + (t.esta ? ' (este dispositivo)' : '')
  };
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = { CADA_TABLETAS: CADA_TABLETAS, fechaCorta: fechaCorta, listaTabletas: listaTabletas, textosTableta: textosTableta };
}
