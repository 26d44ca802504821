// Foco y desplazamiento al volver a dibujar: el foco sigue en el mismo control, o en el que se le indique, y la página no salta.

var ENFOCABLES = 'input, select, textarea, button, a[href], [tabindex]:not([tabindex="-1"])';

/* El control con el foco y dónde encontrar su igual si se redibuja: la caja con id más cercana y su orden en ella. */
function lugarFoco() {
  var el = document.activeElement;
  if (!el || el === document.body) { return null; }
  for (var caja = el.parentNode; caja && caja !== document.body; caja = caja.parentNode) {
    if (caja.id) {
      return { el: el, caja: caja.id, orden: Array.prototype.indexOf.call(caja.querySelectorAll(ENFOCABLES), el) };
    }
  }
  return { el: el, caja: '', orden: -1 };
}

function enfocar(el) {
  if (el && typeof el.focus === 'function') { el.focus(); }
}

/* Corre fn, que puede cambiar el marcado, y deja el foco donde estaba; destino(), si se da y devuelve algo, manda. */
function redibujando(fn, destino) {
  var antes = lugarFoco();
  var x = window.pageXOffset, y = window.pageYOffset;
  fn();
  window.scrollTo(x, y);
  var elegido = destino ? destino() : null;
  if (elegido) {
    enfocar(elegido);
    return;
  }
  if (!antes || document.body.contains(antes.el)) { return; }
  var caja = antes.caja ? $(antes.caja) : null;
  if (!caja) { return; }
  var lista = caja.querySelectorAll(ENFOCABLES);
  enfocar(lista[Math.min(antes.orden, lista.length - 1)] || caja);
  // Un control que estaba a la vista vuelve al mismo sitio: el foco no debe mover la página.
  window.scrollTo(x, y);
}

/* El campo del nombre de la tarjeta de un cuadro. */
function nombreTarjeta(indice) {
  var t = $('widget-' + indice);
  return t ? t.querySelector('[data-nombre]') : null;
}
