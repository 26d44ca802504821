// Vista previa de la rejilla: los cuadros a escala, su arrastre y cambio de tamaño con mouse, dedo o teclado, y los pasos − y +.

function tituloWidget(w) {
  return w.nombre || etiquetaTipo(w.tipo) || '';
}

function ubicarCaja(el, w, rej) {
  el.style.left = (w.x * 100 / rej.columnas) + '%';
  el.style.top = (w.y * 100 / rej.filas) + '%';
  el.style.width = (w.w * 100 / rej.columnas) + '%';
  el.style.height = (w.h * 100 / rej.filas) + '%';
}

function pintarMinimapa() {
  var mapa = $('minimapa');
  var rej = tamRejilla(cfg);
  var lista = cfg.widgets;
  mapa.innerHTML = '';
  lista.forEach(function (w, i) {
    var el = document.createElement('div');
    el.className = 'mini';
    if (!w.visible) {
      el.classList.add('oculto');
    } else {
      for (var j = 0; j < lista.length; j++) {
        if (j !== i && lista[j].visible && solapa(w, lista[j])) { el.classList.add('solapado'); break; }
      }
    }
    ubicarCaja(el, w, rej);
    var texto = tituloWidget(w);
    el.title = texto + ' — arrastra para mover, esquina para redimensionar';
    el.tabIndex = 0;
    el.setAttribute('role', 'button');
    el.setAttribute('aria-label', texto + ': ' + describirLugar(w));
    el.setAttribute('aria-describedby', 'minimapa-teclas');
    var cap = document.createElement('span');
    cap.className = 'mini-nombre';
    cap.textContent = texto;
    var tirador = document.createElement('span');
    tirador.className = 'tirador';
    tirador.title = 'Arrastra para cambiar el tamaño';
    el.appendChild(cap);
    el.appendChild(tirador);
    mapa.appendChild(el);
    hacerArrastrable(el, w, i, mapa);
    el.addEventListener('keydown', function (ev) { teclaMini(ev, i); });
  });
}

/* Flechas: mover una celda; con Mayúsculas, cambiar el tamaño; Intro o espacio: a su tarjeta. */
function teclaMini(ev, indice) {
  if (ev.altKey || ev.ctrlKey || ev.metaKey) { return; }
  if (ev.keyCode === 13 || ev.keyCode === 32) {
    ev.preventDefault();
    resaltarTarjeta(indice);
    enfocar(nombreTarjeta(indice));
    return;
  }
  var d = direccionTecla(ev.key, ev.keyCode);
  if (!d) { return; }
  ev.preventDefault();
  var r = moverConTeclas(cfg, indice, d[0], d[1], ev.shiftKey);
  var w = cfg.widgets[indice];
  if (r === 'tope') {
    avisarMinimapa(tituloWidget(w) + ': ya está en el borde, ' + describirLugar(w));
    return;
  }
  if (r === false) { toast('No hay espacio libre para ese tamaño: se dejó como estaba.'); }
  redibujando(function () {
    pintarWidgets();
    pintarMinimapa();
  });
  if (r) {
    cambiado();
    avisarMinimapa(tituloWidget(w) + ': ' + describirLugar(w));
  }
}

/* La región viva bajo la vista previa: un lector de pantalla dice el lugar nuevo. */
function avisarMinimapa(t) {
  $('minimapa-aviso').textContent = t;
}

/* Lleva a la tarjeta de un cuadro y la resalta un momento. */
function resaltarTarjeta(indice) {
  var t = $('widget-' + indice);
  if (!t) { return; }
  t.scrollIntoView({ block: 'center' });
  t.classList.add('resaltado');
  setTimeout(function () { t.classList.remove('resaltado'); }, 1800);
}

function hacerArrastrable(el, w, indice, mapa) {
  var d = null;

  function mover(x, y) {
    var dx = aCeldas(x - d.x0, d.celdaX);
    var dy = aCeldas(y - d.y0, d.celdaY);
    if (dx !== 0 || dy !== 0) { d.movido = true; }
    var g = geometriaArrastre(d.inicio, dx, dy, d.redimensionar, d.rej);
    w.x = g.x;
    w.y = g.y;
    w.w = g.w;
    w.h = g.h;
    ubicarCaja(el, w, d.rej);
  }

  function soltar() {
    var movido = d.movido;
    var foto = d.foto;
    d = null;
    document.removeEventListener('mousemove', alMoverMouse);
    document.removeEventListener('mouseup', alSoltar);
    document.removeEventListener('touchmove', alMoverDedo, { passive: false });
    document.removeEventListener('touchend', alSoltar);
    document.removeEventListener('touchcancel', alSoltar);
    if (!movido) {
      el.classList.remove('arrastrando');
      resaltarTarjeta(indice);
      return;
    }
    if (!repararOVolver(indice, foto, cfg)) {
      toast('No hay espacio libre para ese tamaño: se dejó como estaba. Agranda la rejilla o achica otro cuadro.');
    }
    redibujando(function () {
      pintarWidgets();
      pintarMinimapa();
    });
    cambiado();
  }

  function alMoverMouse(ev) {
    if (!d) { return; }
    ev.preventDefault();
    mover(ev.clientX, ev.clientY);
  }
  function alMoverDedo(ev) {
    if (!d || !ev.touches.length) { return; }
    ev.preventDefault();
    mover(ev.touches[0].clientX, ev.touches[0].clientY);
  }
  function alSoltar() {
    if (d) { soltar(); }
  }

  function empezar(ev, punto) {
    var rej = tamRejilla(cfg);
    d = {
      x0: punto.clientX, y0: punto.clientY,
      inicio: { x: w.x, y: w.y, w: w.w, h: w.h },
      foto: fotoPosiciones(cfg),
      rej: rej,
      celdaX: mapa.clientWidth / rej.columnas,
      celdaY: mapa.clientHeight / rej.filas,
      movido: false,
      redimensionar: !!(ev.target && ev.target.classList && ev.target.classList.contains('tirador'))
    };
    el.classList.add('arrastrando');
    ev.preventDefault();
  }

  el.addEventListener('mousedown', function (ev) {
    if (ev.button !== 0 || d) { return; }
    empezar(ev, ev);
    document.addEventListener('mousemove', alMoverMouse);
    document.addEventListener('mouseup', alSoltar);
  });
  el.addEventListener('touchstart', function (ev) {
    if (d || !ev.touches.length) { return; }
    empezar(ev, ev.touches[0]);
    document.addEventListener('touchmove', alMoverDedo, { passive: false });
    document.addEventListener('touchend', alSoltar);
    document.addEventListener('touchcancel', alSoltar);
  }, { passive: false });
}

/* Botones − y + de las tarjetas: un paso, la reparación con ese cuadro fijo y vuelta atrás si no cabe. */
function pasoWidget(indice, campo, delta) {
  var w = cfg.widgets[indice];
  var foto = fotoPosiciones(cfg);
  aplicarPaso(w, campo, delta, tamRejilla(cfg));
  if (!repararOVolver(indice, foto, cfg)) {
    toast('No hay espacio libre para ese tamaño: se dejó como estaba.');
  }
  redibujando(function () {
    pintarWidgets();
    pintarMinimapa();
  });
  cambiado();
}
