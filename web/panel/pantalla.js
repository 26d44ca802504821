// Pantalla encendida: el bloqueo de pantalla del navegador o, sin él (Safari por HTTP), un vídeo mudo en bucle.
var pantalla = { bloqueo: null, pidiendo: false, sinBloqueo: false, video: null, tocada: false };

/* Por defecto sí; la vista de escena es la vista previa del editor en el PC y no lo necesita. */
function quiereMantenerPantalla() {
  return !VISTA_ESCENA && configActual !== null && configActual.mantener_pantalla !== false && !document.hidden;
}

function mantenerPantalla() {
  if (!quiereMantenerPantalla()) {
    soltarPantalla();
    return;
  }
  if (navigator.wakeLock && !pantalla.sinBloqueo) {
    pedirBloqueoPantalla();
    return;
  }
  // Safari solo deja arrancar un vídeo desde un toque.
  if (pantalla.tocada) { reproducirVideoPantalla(); }
}

function pedirBloqueoPantalla() {
  if (pantalla.bloqueo || pantalla.pidiendo) { return; }
  pantalla.pidiendo = true;
  // eslint-disable-next-line compat/compat -- solo se llega aquí si navigator.wakeLock existe (mantenerPantalla)
  navigator.wakeLock.request('screen').then(function (b) {
    pantalla.pidiendo = false;
    pantalla.bloqueo = b;
    // El navegador lo suelta al ocultarse la página; al volver se pide otro.
    b.addEventListener('release', function () { if (pantalla.bloqueo === b) { pantalla.bloqueo = null; } });
    if (!quiereMantenerPantalla()) { soltarPantalla(); }
  }, function () {
    // Negado (permisos, política): queda el vídeo.
    pantalla.pidiendo = false;
    pantalla.sinBloqueo = true;
    mantenerPantalla();
  });
}

function reproducirVideoPantalla() {
  var v = pantalla.video;
  if (!v) {
    v = document.createElement('video');
    v.className = 'video-pantalla';
    v.muted = true;
    v.loop = true;
    v.setAttribute('muted', '');
    v.setAttribute('loop', '');
    v.setAttribute('playsinline', '');
    v.setAttribute('webkit-playsinline', '');
    v.setAttribute('aria-hidden', 'true');
    v.src = '/pantalla.mp4';
    document.body.appendChild(v);
    pantalla.video = v;
  }
  if (!v.paused) { return; }
  var p = v.play();
  // Si no arranca (sin toque todavía), lo intenta el siguiente toque.
  if (p && p.catch) { p.catch(function () {}); }
}

function soltarPantalla() {
  var b = pantalla.bloqueo;
  if (b) {
    pantalla.bloqueo = null;
    var p = b.release();
    if (p && p.catch) { p.catch(function () {}); }
  }
  if (pantalla.video && !pantalla.video.paused) { pantalla.video.pause(); }
}

function conectarPantalla() {
  function toque() {
    pantalla.tocada = true;
    if (pantalla.video && !pantalla.video.paused) { return; }
    mantenerPantalla();
  }
  document.addEventListener('touchend', toque, { passive: true, capture: true });
  document.addEventListener('click', toque, true);
  document.addEventListener('visibilitychange', mantenerPantalla);
}
