// Piezas de las escenas de tablero (claro, azul, verde, violeta, naranja, casa, cristal): cajas, menús, filas, cifras y widgets.

function e2caja(clase, estilo, inner) {
  return '<div class="e2' + (clase ? ' ' + clase : '') + '" style="' + estilo + '">' + inner + '</div>';
}

function e2canvas(estilo, alto) {
  return '<canvas data-grafica data-estilo-grafica="' + estilo + '" data-alto="' + (alto || 70) + '"></canvas>';
}

/* Entradas [glifo, texto, activa, acción rápida]; sin acción no hacen nada. */
function e2menu(items) {
  return items.map(function (it) {
    return '<button type="button" class="e2-menu' + (it[2] ? ' activo' : '') + '"' + (it[3] ? ' data-rapida="' + it[3] + '"' : '') + '>' +
      it[0] + ' \u00a0' + it[1] + '</button>';
  }).join('');
}

function e2fila(nombre, metrica, color) {
  return '<div class="e2-prog"><div class="e2-fila e2-entre"><span class="e2-prog-nombre">' + nombre + '</span><b data-valor="' + metrica + '">--</b></div>' +
    '<div class="e2-barra"><div data-barra="' + metrica + '" style="background:' + color + '"></div></div></div>';
}

function e2stat(titulo, metrica, sub, color) {
  return '<div class="e2-sub e2-stat-tit">' + titulo + '</div><div class="e2-num" data-valor="' + metrica + '">--</div>' +
    '<span class="e2-chip" style="color:' + color + ';background:' + color + '22" data-sub="' + metrica + '">' + sub + '</span>';
}

function e2baldosa(icono, nombre, metrica, accion, media) {
  return '<button type="button" class="e2-baldosa"' + (accion ? ' data-rapida="' + accion + '"' : '') + (media ? ' data-media="' + media + '"' : '') + '>' +
    '<span class="e2-baldosa-glifo">' + icono + '</span><span class="e2-baldosa-nombre">' + nombre + '</span>' +
    '<span class="e2-baldosa-valor"' + (metrica ? ' data-valor="' + metrica + '">--' : '>\u00a0') + '</span></button>';
}

/* Un chip con un nombre y el valor de una métrica en negrita. */
function e2chipValor(nombre, metrica, estilo) {
  return '<span class="e2-chip"' + (estilo ? ' style="' + estilo + '"' : '') + '>' + nombre + ' <b data-valor="' + metrica + '">--</b></span>';
}
