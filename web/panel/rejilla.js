// Rejilla: orientación, render de los ajustes, marcos de widget y disposición en rejilla o en teléfono.
var ALTO_TELEFONO = {
  acceso: 96, hora_clima: 190, reloj: 210, clima: 190, estado: 230, medidor: 210, grafica: 190,
  multimedia: 180, acciones: 240, texto: 110, calendario: 320, recordatorios: 230, dona: 230
};

function esVertical() {
  if (VISTA_ESCENA && VISTA_ESCENA.orientacion) { return VISTA_ESCENA.orientacion === 'vertical'; }
  var o = configActual && configActual.orientacion ? configActual.orientacion : 'auto';
  if (o === 'vertical') { return true; }
  if (o === 'horizontal') { return false; }
  return window.innerHeight > window.innerWidth;
}

function ponerBotonTelefono() {
  var b = $('btn-telefono');
  b.firstChild.nodeValue = modoTelefono ? '💻' : '📱';
  b.querySelector('.btn-texto').textContent = modoTelefono ? ' Panel completo' : ' Teléfono';
}

function renderizar() {
  var c = configActual;
  if (!c) { return; }
  var body = document.body;
  body.setAttribute('data-tema', c.tema ? String(c.tema) : 'zunel');
  var vertical = esVertical();
  var clases = [];
  if (c.barra_lateral === true && !modoTelefono) { clases.push('con-barra'); }
  if (vertical) { clases.push('vertical'); }
  if (modoTelefono) { clases.push('telefono'); }
  body.className = clases.join(' ');
  ponerBotonTelefono();
  if (c.acento) {
    body.style.setProperty('--acento', String(c.acento));
    body.style.setProperty('--etiqueta', String(c.acento));
  } else {
    body.style.removeProperty('--acento');
    body.style.removeProperty('--etiqueta');
  }
  $('titulo-panel').textContent = c.titulo ? String(c.titulo) : 'ZUNEL VIZI';
  document.title = c.titulo ? String(c.titulo) : 'ZUNEL Vizi';
  if (c.fondo_imagen) {
    body.style.backgroundImage = 'linear-gradient(rgba(10,10,20,.25), rgba(10,10,20,.25)), url(' + urlCSS(c.fondo_imagen) + ')';
    body.style.backgroundSize = 'cover';
    body.style.backgroundPosition = 'center';
  } else {
    body.style.backgroundImage = '';
    body.style.backgroundSize = '';
    body.style.backgroundPosition = '';
  }
  var cols = enteroPositivo(c.columnas, 16);
  var filas = enteroPositivo(c.filas, 11);
  if (vertical) { var t = cols; cols = filas; filas = t; }
  var rejilla = $('rejilla');
  rejilla.innerHTML = '';
  var widgets = Array.isArray(c.widgets) ? c.widgets.slice() : [];
  if (modoTelefono) {
    colocarTelefono(rejilla, widgets);
  } else {
    colocarRejilla(rejilla, widgets, cols, filas, vertical);
  }
  ultimaVertical = vertical;
  conectarControles();
  actualizarRelojes();
  actualizarEstadoUI();
  actualizarClimaUI();
  ajustarCajones();
  mantenerPantalla();
}

function crearMarco(w, compacto) {
  var acceso = w.tipo === 'acceso';
  var el = document.createElement(acceso ? 'button' : 'section');
  var clases = ['widget'];
  if (w.tipo === 'acciones') { clases.push('acciones-flex'); }
  if (acceso) {
    clases.push('acceso');
    clases.push('acceso-estilo-' + limpiarClase(opcion(w, 'estilo', 'tarjeta')));
  }
  if (compacto) { clases.push('compacto'); }
  if (w.forma && w.forma !== 'redondeada') { clases.push('forma-' + limpiarClase(w.forma)); }
  el.className = clases.join(' ');
  if (acceso) {
    el.type = 'button';
    el.addEventListener('click', function () { enviarAccion({ accion: 'boton', id: w.id }); });
  }
  if (w.id !== undefined && w.id !== null) { el.setAttribute('data-id', String(w.id)); }
  el.innerHTML = htmlWidget(w);
  return el;
}

/* El zoom también escala los píxeles del margen: se compensan para que la separación siga en 12 px. */
function ponerGeometria(el, zoom) {
  var g = el.geometria;
  el.style.left = 'calc(' + g[0] + '% + ' + (6 / zoom) + 'px)';
  el.style.top = 'calc(' + g[1] + '% + ' + (6 / zoom) + 'px)';
  el.style.width = 'calc(' + g[2] + '% - ' + (12 / zoom) + 'px)';
  el.style.height = 'calc(' + g[3] + '% - ' + (12 / zoom) + 'px)';
}

function colocarRejilla(rejilla, widgets, cols, filas, vertical) {
  widgets.forEach(function (w) {
    if (!w || w.visible !== true) { return; }
    var x = numero(w.x), y = numero(w.y), ancho = numero(w.w), alto = numero(w.h);
    var compacto = ancho <= 3 || alto <= 2;
    var el = crearMarco(w, compacto);
    var c = vertical ? y : x, r = vertical ? x : y;
    var cw = vertical ? alto : ancho, rh = vertical ? ancho : alto;
    el.geometria = [c * 100 / cols, r * 100 / filas, cw * 100 / cols, rh * 100 / filas];
    ponerGeometria(el, 1);
    rejilla.appendChild(el);
    if (w.tipo === 'escena') { aplicarCajasEscena(el, w, vertical); }
  });
}

function colocarTelefono(rejilla, widgets) {
  var orden = widgets.map(function (w, i) { return { w: w, i: i }; });
  orden.sort(function (a, b) {
    var ay = numero(a.w && a.w.y), by = numero(b.w && b.w.y);
    if (ay !== by) { return ay - by; }
    var ax = numero(a.w && a.w.x), bx = numero(b.w && b.w.x);
    if (ax !== bx) { return ax - bx; }
    return a.i - b.i;
  });
  orden.forEach(function (o) {
    var w = o.w;
    if (!w || w.visible !== true) { return; }
    var el;
    if (w.tipo === 'escena') {
      el = document.createElement('section');
      el.className = 'widget forma-sin_fondo';
      if (w.id !== undefined && w.id !== null) { el.setAttribute('data-id', String(w.id)); }
      el.style.height = 'auto';
      el.style.background = 'transparent';
      el.style.border = 'none';
      el.style.boxShadow = 'none';
      el.style.padding = '0';
      el.innerHTML = htmlWidget(w);
      rejilla.appendChild(el);
      aplicarCajasEscena(el, w, false);
      var esc0 = el.querySelector('.escena');
      if (esc0) {
        for (var i = 0; i < esc0.children.length; i++) {
          var caja = esc0.children[i];
          caja.style.height = 'auto';
          if (caja.style.display !== 'none') { caja.style.minHeight = '130px'; }
        }
      }
      return;
    }
    el = crearMarco(w, false);
    el.altoFijo = Object.prototype.hasOwnProperty.call(ALTO_TELEFONO, w.tipo) ? ALTO_TELEFONO[w.tipo] : 180;
    el.style.height = el.altoFijo + 'px';
    rejilla.appendChild(el);
  });
}
