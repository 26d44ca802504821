// Reglas del editor de escenas sin DOM: su estado, la dirección del marco, arrastres, cosecha, cajas nuevas y recuperables.

/* Copia privada de las cajas de un cuadro de escena; nada toca el cuadro hasta guardar. */
function estadoEditor(w, orientacion) {
  var cajas = opcion(w, 'cajas', {});
  var ocultas = opcion(w, 'ocultas', []);
  var extras = opcion(w, 'extras', []);
  return {
    estilo: opcion(w, 'estilo', 'gaming') || 'gaming',
    cajas: cajas && typeof cajas === 'object' && !Array.isArray(cajas) ? copiaProfunda(cajas) : {},
    ocultas: Array.isArray(ocultas) ? copiaProfunda(ocultas) : [],
    extras: Array.isArray(extras) ? copiaProfunda(extras) : [],
    etiquetas: {},
    vertical: orientacion === 'vertical'
  };
}

/* La vista de escena del panel con lo que el editor tiene ahora. */
function direccionMarco(e) {
  return '/?vista=escena&estilo=' + encodeURIComponent(e.estilo) +
    '&cajas=' + encodeURIComponent(JSON.stringify(e.cajas)) +
    '&ocultas=' + encodeURIComponent(JSON.stringify(e.ocultas)) +
    '&extras=' + encodeURIComponent(JSON.stringify(e.extras)) +
    '&orientacion=' + (e.vertical ? 'vertical' : 'horizontal');
}

function pct(v) {
  return Math.round(v * 10) / 10;
}

/* Lugar durante un arrastre desde `inicio` ({l, t, w, h} en %) desplazado dx, dy %: mover deja el borde
   izquierdo y el de arriba entre 0 y 96; cambiar el tamaño no baja de 4 y no tiene tope. */
function arrastreCaja(inicio, dx, dy, redimensionar) {
  var g = { l: inicio.l, t: inicio.t, w: inicio.w, h: inicio.h };
  if (redimensionar) {
    g.w = Math.max(4, inicio.w + dx);
    g.h = Math.max(4, inicio.h + dy);
  } else {
    g.l = Math.min(96, Math.max(0, inicio.l + dx));
    g.t = Math.min(96, Math.max(0, inicio.t + dy));
  }
  return g;
}

/* Lugar [l, t, w, h] de una caja en % de la escena: cada valor propio que esté en % tal cual (la izquierda solo
   sin margen, que la corre), y si no, lo medido. */
function lugarCaja(estilo, medido) {
  var enPct = /^-?[0-9.]+%$/;
  var sinMargen = !estilo.marginLeft || parseFloat(estilo.marginLeft) === 0;
  return [estilo.left, estilo.top, estilo.width, estilo.height].map(function (v, k) {
    return enPct.test(v || '') && (k > 0 || sinMargen) ? parseFloat(v) : medido[k];
  });
}

/* Guarda el lugar [l, t, w, h] visto en el marco, siempre en horizontal: en la vista vertical
   la escena está reflejada sobre su diagonal y se deshace el reflejo. */
function guardarCosecha(e, numero, idExtra, g, vertical) {
  var v = vertical ? [g[1], g[0], g[3], g[2]] : g;
  if (idExtra !== null && idExtra !== undefined) {
    for (var i = 0; i < e.extras.length; i++) {
      var x = e.extras[i];
      if (x && x.id === idExtra) {
        x.l = v[0];
        x.t = v[1];
        x.w = v[2];
        x.h = v[3];
        return;
      }
    }
    return;
  }
  e.cajas[String(numero)] = { l: v[0], t: v[1], w: v[2], h: v[3] };
}

/* El lugar [l, t, w, h] de una caja dicho en palabras, en % enteros de la escena. */
function describirCaja(g) {
  var r = g.map(function (v) { return Math.round(v); });
  return r[0] + ' % desde la izquierda, ' + r[1] + ' % desde arriba, ' + r[2] + ' % de ancho y ' + r[3] + ' % de alto';
}

/* Nombre de una caja de la escena para el botón de recuperarla: su texto en una línea, hasta 26 caracteres. */
function etiquetaCaja(texto, numero) {
  var t = Array.from(String(texto || '').replace(/\s+/g, ' ').trim()).slice(0, 26).join('').trim();
  return t || 'Caja ' + (numero + 1);
}

var CAMBIOS_CAJA = {
  acceso: [{ icono: '★', color: '#f7cb01', tipo_acceso: 'url', target: 'https://', w: 18, h: 20 }, null],
  hora_clima: [{}, { formato24: false, mostrar_fecha: true, mostrar_clima: true }],
  estado: [{}, { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true }],
  medidor: [{ color: '#f7cb01', w: 16, h: 26 }, { metrica: 'cpu', estilo: 'anillo' }],
  multimedia: [{}, { volumen: true, silencio: true }],
  acciones: [{}, { acciones: ['bloquear', 'captura', 'pantalla'] }],
  recordatorios: [{}, { texto: 'Primera tarea\nSegunda tarea' }],
  texto: [{}, { texto: 'Nota' }]
};

/* Una caja añadida de ese tipo, más o menos en el centro de la escena. */
function nuevaCaja(tipo, extras, azar) {
  var c = {
    id: idNuevo('extra-', 999999, extras, azar || Math.random), tipo: tipo, nombre: etiquetaTipo(tipo) || tipo,
    visible: true, l: 38, t: 34, w: 24, h: 28, opciones: {}
  };
  var d = CAMBIOS_CAJA[tipo];
  if (d) {
    for (var k in d[0]) {
      if (Object.prototype.hasOwnProperty.call(d[0], k)) { c[k] = d[0][k]; }
    }
    if (d[1]) { c.opciones = copiaProfunda(d[1]); }
  }
  return c;
}

/* Los tipos que se pueden añadir a una escena: todos menos otra escena, en el orden de la tabla. */
function tiposCaja() {
  return TIPOS.filter(function (t) { return t[0] !== 'escena'; });
}

/* Un botón por caja quitada: primero las de la escena, luego las añadidas. */
function recuperables(e) {
  var l = [];
  e.ocultas.forEach(function (n) {
    var et = Object.prototype.hasOwnProperty.call(e.etiquetas, String(n)) ? e.etiquetas[String(n)] : 'Caja ' + (Number(n) + 1);
    l.push({ texto: '↩ Recuperar: ' + et, caja: n });
  });
  e.extras.forEach(function (x) {
    if (x && typeof x === 'object' && x.visible === false) {
      l.push({ texto: '↩ Recuperar: ' + (x.nombre || etiquetaTipo(x.tipo) || 'Caja'), extra: x.id });
    }
  });
  return l;
}

function quitarCaja(e, numero, idExtra) {
  if (idExtra !== null && idExtra !== undefined) {
    e.extras.forEach(function (x) { if (x && x.id === idExtra) { x.visible = false; } });
  } else if (e.ocultas.indexOf(numero) < 0) {
    e.ocultas.push(numero);
  }
}

function recuperarCaja(e, r) {
  if (r.extra !== undefined) {
    e.extras.forEach(function (x) { if (x && x.id === r.extra) { x.visible = true; } });
  } else {
    e.ocultas = e.ocultas.filter(function (n) { return n !== r.caja; });
  }
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    estadoEditor: estadoEditor, direccionMarco: direccionMarco, pct: pct, arrastreCaja: arrastreCaja, lugarCaja: lugarCaja,
    guardarCosecha: guardarCosecha, etiquetaCaja: etiquetaCaja, describirCaja: describirCaja, nuevaCaja: nuevaCaja, tiposCaja: tiposCaja,
    recuperables: recuperables, quitarCaja: quitarCaja, recuperarCaja: recuperarCaja
  };
}
