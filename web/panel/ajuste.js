// Ajuste por zoom: encoge el contenido de cada baldosa o caja de escena que no cabe.
function objetivosAjuste() {
  var res = [];
  var marcos = document.querySelectorAll('#rejilla > .widget');
  for (var i = 0; i < marcos.length; i++) {
    var escena = marcos[i].querySelector('.escena');
    if (escena) {
      for (var j = 0; j < escena.children.length; j++) { res.push(escena.children[j]); }
    } else {
      res.push(marcos[i]);
    }
  }
  return res;
}

function ajustarUno(el) {
  var zoom = parseFloat(el.style.zoom) || 1;
  for (var paso = 0; paso < 3; paso++) {
    var visAlto = el.clientHeight, visAncho = el.clientWidth;
    var conAlto = el.scrollHeight, conAncho = el.scrollWidth;
    var abajo = conAlto - visAlto, lado = conAncho - visAncho;
    if (abajo <= 2 && lado <= 2) { return; }
    var factor = 1;
    if (abajo > 0 && conAlto > 0) { factor = Math.min(factor, visAlto / conAlto); }
    if (lado > 0 && conAncho > 0) { factor = Math.min(factor, visAncho / conAncho); }
    zoom = Math.max(0.32, zoom * factor * 0.99);
    el.style.zoom = String(zoom);
    if (el.geometria) { ponerGeometria(el, zoom); }
    if (el.altoFijo) {
      el.style.height = (el.altoFijo / zoom) + 'px';
      el.style.marginBottom = (12 / zoom) + 'px';
    }
    if (zoom <= 0.321) { return; }
  }
}

function ajustarCajones() {
  // Las marcas de la vista de escena sobresalen de su caja a propósito: no cuentan como contenido.
  var rejilla = $('rejilla');
  if (VISTA_ESCENA) { rejilla.classList.add('midiendo'); }
  objetivosAjuste().forEach(function (el) {
    if (!el.offsetWidth || !el.offsetHeight) { return; }
    if (window.getComputedStyle(el).display === 'none') { return; }
    ajustarUno(el);
  });
  if (VISTA_ESCENA) { rejilla.classList.remove('midiendo'); }
}

window.ajustarCajones = ajustarCajones;
