// Reglas de colocación en la rejilla, sin DOM: solapes, hueco libre, reparación, instantáneas, pasos, arrastres y teclas.

/* Columnas y filas de unos ajustes; ausentes, cero o sin sentido cuentan como 16 por 11. */
function tamRejilla(c) {
  var col = c ? Math.floor(Number(c.columnas)) : 0;
  var fil = c ? Math.floor(Number(c.filas)) : 0;
  return { columnas: col > 0 ? col : 16, filas: fil > 0 ? fil : 11 };
}

/* Dos rectángulos se solapan si comparten al menos una celda; tocarse por un borde no cuenta. */
function solapa(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/* La celda libre más cercana al origen (distancia en celdas por los dos ejes); en empate, la fila de
   arriba y luego la más a la izquierda. null si no cabe en ningún sitio. */
function buscarHueco(ancho, alto, colocados, origenX, origenY, rejilla) {
  var rej = rejilla || tamRejilla(null);
  var mejor = null;
  var cota = 1e9;
  for (var y = 0; y + alto <= rej.filas; y++) {
    for (var x = 0; x + ancho <= rej.columnas; x++) {
      var r = { x: x, y: y, w: ancho, h: alto };
      var libre = true;
      for (var i = 0; i < colocados.length; i++) {
        if (solapa(r, colocados[i])) { libre = false; break; }
      }
      if (!libre) { continue; }
      var d = Math.abs(x - origenX) + Math.abs(y - origenY);
      if (d < cota) { cota = d; mejor = { x: x, y: y }; }
    }
  }
  return mejor;
}

/* Deja sin solapes los cuadros visibles de c.widgets. El fijo (índice, o −1) no se mueve; los demás,
   en el orden de la lista, se quedan donde están o van al hueco más cercano a su sitio.
   false si alguno no encontró sitio (los ya movidos se quedan movidos). */
function resolverSolapes(fijo, c) {
  var lista = (c && c.widgets) || [];
  var rej = tamRejilla(c);
  var colocados = [];
  if (fijo >= 0 && lista[fijo] && lista[fijo].visible) { colocados.push(lista[fijo]); }
  for (var i = 0; i < lista.length; i++) {
    var w = lista[i];
    if (i === fijo || !w.visible) { continue; }
    var choca = false;
    for (var j = 0; j < colocados.length; j++) {
      if (solapa(w, colocados[j])) { choca = true; break; }
    }
    if (choca) {
      var h = buscarHueco(w.w, w.h, colocados, w.x, w.y, rej);
      if (!h) { return false; }
      w.x = h.x;
      w.y = h.y;
    }
    colocados.push(w);
  }
  return true;
}

function fotoPosiciones(c) {
  var lista = (c && c.widgets) || [];
  return lista.map(function (w) { return { x: w.x, y: w.y, w: w.w, h: w.h, visible: w.visible }; });
}

function restaurarPosiciones(foto, c) {
  var lista = (c && c.widgets) || [];
  for (var i = 0; i < foto.length && i < lista.length; i++) {
    lista[i].x = foto[i].x;
    lista[i].y = foto[i].y;
    lista[i].w = foto[i].w;
    lista[i].h = foto[i].h;
    lista[i].visible = foto[i].visible;
  }
}

/* Un paso − o + en x, y, w o h, y los límites de la rejilla en este orden: un cuadro pegado al borde
   derecho que se ensancha crece hacia la izquierda, y uno pegado abajo crece hacia arriba. */
function aplicarPaso(w, campo, delta, rejilla) {
  w[campo] = (Number(w[campo]) || 0) + delta;
  if (w.x < 0) { w.x = 0; }
  if (w.y < 0) { w.y = 0; }
  if (w.w < 1) { w.w = 1; }
  if (w.h < 1) { w.h = 1; }
  if (w.x + w.w > rejilla.columnas) { w.x = Math.max(0, rejilla.columnas - w.w); }
  if (w.y + w.h > rejilla.filas) { w.y = Math.max(0, rejilla.filas - w.h); }
  if (w.w > rejilla.columnas) { w.w = rejilla.columnas; }
  if (w.h > rejilla.filas) { w.h = rejilla.filas; }
}

/* Píxeles a celdas enteras; media celda redondea hacia arriba (hacia positivo). */
function aCeldas(px, celda) {
  return Math.floor(px / celda + 0.5);
}

/* Geometría durante un arrastre desde `inicio` ({x, y, w, h}) desplazado dx, dy celdas. */
function geometriaArrastre(inicio, dx, dy, redimensionar, rejilla) {
  var g = { x: inicio.x, y: inicio.y, w: inicio.w, h: inicio.h };
  if (redimensionar) {
    g.w = Math.max(1, Math.min(inicio.w + dx, rejilla.columnas - inicio.x));
    g.h = Math.max(1, Math.min(inicio.h + dy, rejilla.filas - inicio.y));
  } else {
    g.x = Math.max(0, Math.min(inicio.x + dx, rejilla.columnas - inicio.w));
    g.y = Math.max(0, Math.min(inicio.y + dy, rejilla.filas - inicio.h));
  }
  return g;
}

/* Tras mover o agrandar el cuadro `indice`, los demás se apartan; si alguno no cabe, todo vuelve a `foto` y da false. */
function repararOVolver(indice, foto, c) {
  if (resolverSolapes(indice, c)) { return true; }
  restaurarPosiciones(foto, c);
  return false;
}

/* Una flecha del teclado como paso [dx, dy]; null si es otra tecla. key falta en Safari 9: entonces keyCode. */
function direccionTecla(key, keyCode) {
  var porNombre = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1], Left: [-1, 0], Right: [1, 0], Up: [0, -1], Down: [0, 1] };
  var porCodigo = { 37: [-1, 0], 38: [0, -1], 39: [1, 0], 40: [0, 1] };
  return porNombre[key] || porCodigo[keyCode] || null;
}

/* Una flecha sobre un cuadro de la vista previa: la misma geometría y la misma reparación que un arrastre de una celda.
   'tope' si ya no puede ir más allá, false si los demás no caben (y todo queda como estaba), true si se movió. */
function moverConTeclas(c, indice, dx, dy, redimensionar) {
  var w = c.widgets[indice];
  var rej = tamRejilla(c);
  var g = geometriaArrastre({ x: w.x, y: w.y, w: w.w, h: w.h }, dx, dy, redimensionar, rej);
  if (g.x === w.x && g.y === w.y && g.w === w.w && g.h === w.h) { return 'tope'; }
  var foto = fotoPosiciones(c);
  w.x = g.x;
  w.y = g.y;
  w.w = g.w;
  w.h = g.h;
  return repararOVolver(indice, foto, c);
}

/* El lugar de un cuadro dicho como lo cuenta una persona: columnas y filas desde 1. */
function describirLugar(w) {
  return 'columna ' + (w.x + 1) + ', fila ' + (w.y + 1) + ', ' + w.w + ' por ' + w.h + ' celdas' + (w.visible ? '' : ', oculto');
}

/* Añade los accesos a `widgets` en una cuadrícula desde (x, y); los que pasan de `maximo` quedan ocultos. */
function ubicarAccesos(widgets, accesos, x, y, porFila, ancho, alto, forma, estilo, maximo) {
  var n = maximo ? Math.min(maximo, accesos.length) : accesos.length;
  for (var i = 0; i < accesos.length; i++) {
    var a = accesos[i];
    if (i < n) {
      a.visible = true;
      a.x = x + (i % porFila) * ancho;
      a.y = y + Math.floor(i / porFila) * alto;
      a.w = ancho;
      a.h = alto;
      a.forma = forma || 'redondeada';
      if (!a.opciones || typeof a.opciones !== 'object') { a.opciones = {}; }
      a.opciones.estilo = estilo || 'tarjeta';
    } else {
      a.visible = false;
      a.x = 0;
      a.y = 0;
    }
    widgets.push(a);
  }
  return widgets;
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    tamRejilla: tamRejilla, solapa: solapa, buscarHueco: buscarHueco, resolverSolapes: resolverSolapes,
    fotoPosiciones: fotoPosiciones, restaurarPosiciones: restaurarPosiciones, aplicarPaso: aplicarPaso,
    aCeldas: aCeldas, geometriaArrastre: geometriaArrastre, ubicarAccesos: ubicarAccesos, repararOVolver: repararOVolver,
    direccionTecla: direccionTecla, moverConTeclas: moverConTeclas, describirLugar: describirLugar
  };
}
