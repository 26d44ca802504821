// Controles: cada botón de la rejilla manda su acción a "/api/accion" y enseña el resultado.
function enviarAccion(cuerpo) {
  pedir('POST', '/api/accion', cuerpo, function (d) {
    if (d && d.mensaje) { toast(String(d.mensaje)); }
  }, function (d) {
    toast(d && d.mensaje ? String(d.mensaje) : TEXTO_FALLO_ACCION);
  });
}

function conectarControles() {
  var raiz = $('rejilla');
  function cada(selector, fn) {
    var l = raiz.querySelectorAll(selector);
    for (var i = 0; i < l.length; i++) { fn(l[i]); }
  }
  cada('[data-media]', function (el) {
    el.addEventListener('click', function () { enviarAccion({ accion: 'media', valor: el.getAttribute('data-media') }); });
  });
  cada('[data-extra-acceso]', function (el) {
    el.addEventListener('click', function () { enviarAccion({ accion: 'boton', id: el.getAttribute('data-extra-acceso') }); });
  });
  cada('[data-rapida]', function (el) {
    el.addEventListener('click', function () { enviarAccion({ accion: 'rapida', valor: el.getAttribute('data-rapida') }); });
  });
  cada('[data-configurar]', function (el) {
    el.addEventListener('click', function () { window.location.href = '/configurar'; });
  });
  cada('.recordatorio', function (el) {
    el.addEventListener('click', function () {
      var hecho = el.classList.toggle('hecho');
      var c = el.querySelector('.rec-circulo');
      if (c) { c.textContent = hecho ? '✓' : ''; }
    });
  });
  cada('input[data-volumen]', function (el) {
    var caja = el.parentNode;
    var etiqueta = caja ? caja.querySelector('.vol-valor') : null;
    el.addEventListener('input', function () {
      if (etiqueta) { etiqueta.textContent = el.value + ' %'; }
    });
    el.addEventListener('change', function () {
      if (etiqueta) { etiqueta.textContent = el.value + ' %'; }
      enviarAccion({ accion: 'volumen', nivel: Math.round(Number(el.value)) });
    });
  });
}
