// Controles: cada botón de la rejilla manda su acción a "/api/accion" y enseña el resultado.
/* despues: opcional, tras la respuesta, buena o mala. */
function enviarAccion(cuerpo, despues) {
  pedir('POST', '/api/accion', cuerpo, function (d) {
    if (d && d.mensaje) { toast(String(d.mensaje)); }
    if (despues) { despues(); }
  }, function (d) {
    toast(d && d.mensaje ? String(d.mensaje) : TEXTO_FALLO_ACCION);
    if (despues) { despues(); }
  });
}

/* Volumen y silencio: hasta que el PC confirme, un estado ya en camino traería el nivel o el silencio de antes. */
function enviarAccionAudio(cuerpo) {
  if (cuerpo.accion !== 'volumen' && cuerpo.valor !== 'silencio') {
    enviarAccion(cuerpo);
    return;
  }
  volumenValidoDesde = Infinity;
  enviarAccion(cuerpo, function () { volumenValidoDesde = canalEstado.numero + 1; });
}

var NOMBRES_MEDIA = { anterior: 'Anterior', play: 'Reproducir o pausar', siguiente: 'Siguiente', silencio: 'Silencio' };

/* Un botón que solo lleva un glifo (▶, ⚙, 📷) se nombra por su acción para el lector de pantalla. */
function nombrarBoton(el) {
  if (el.hasAttribute('aria-label') || /[A-Za-zÁÉÍÓÚÑáéíóúñ]/.test(el.textContent)) { return; }
  var media = el.getAttribute('data-media');
  var rapida = el.getAttribute('data-rapida');
  var nombre = media ? NOMBRES_MEDIA[media] : '';
  for (var i = 0; !nombre && rapida && i < ACCIONES.length; i++) {
    if (ACCIONES[i].clave === rapida) { nombre = ACCIONES[i].nombre; }
  }
  if (nombre) { el.setAttribute('aria-label', nombre); }
}

function conectarControles() {
  var raiz = $('rejilla');
  function cada(selector, fn) {
    var l = raiz.querySelectorAll(selector);
    for (var i = 0; i < l.length; i++) { fn(l[i]); }
  }
  cada('[data-media], [data-rapida]', nombrarBoton);
  // El silencio es un interruptor: dice su estado desde el principio y vivo.js lo mantiene.
  cada('[data-media="silencio"], [data-rapida="silencio"]', function (el) {
    if (!el.hasAttribute('aria-pressed')) { el.setAttribute('aria-pressed', 'false'); }
  });
  cada('[data-media]', function (el) {
    el.addEventListener('click', function () { enviarAccionAudio({ accion: 'media', valor: el.getAttribute('data-media') }); });
  });
  cada('[data-extra-acceso]', function (el) {
    el.addEventListener('click', function () { enviarAccion({ accion: 'boton', id: el.getAttribute('data-extra-acceso') }); });
  });
  cada('[data-rapida]', function (el) {
    el.addEventListener('click', function () { enviarAccionAudio({ accion: 'rapida', valor: el.getAttribute('data-rapida') }); });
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
    function tomar() { el.arrastrando = true; }
    function soltar() { el.arrastrando = false; }
    ['touchstart', 'mousedown'].forEach(function (t) { el.addEventListener(t, tomar, { passive: true }); });
    ['touchend', 'touchcancel', 'mouseup'].forEach(function (t) { el.addEventListener(t, soltar, { passive: true }); });
    el.addEventListener('input', function () {
      tomar();
      if (etiqueta) { etiqueta.textContent = el.value + ' %'; }
    });
    el.addEventListener('change', function () {
      soltar();
      if (etiqueta) { etiqueta.textContent = el.value + ' %'; }
      enviarAccionAudio({ accion: 'volumen', nivel: Math.round(Number(el.value)) });
    });
  });
}
