// Aviso cuando los ajustes se guardan desde otro dispositivo: se dice, y los cambios sin guardar de aquí no se tocan.
var TEXTO_AJENO = 'Los ajustes se han guardado desde otro dispositivo. Recarga la página para verlos; tus cambios sin guardar siguen aquí.';
var ajustesBase = null;  // la configuración guardada que esta página conoce, como texto
var guardadosAqui = 0;   // guardados o restablecimientos propios aún sin confirmar
var comprobarLuego = false;
var flujoAjustes = null;

/* El texto que se compara: lo que el programa contestó, antes de que la página lo toque. */
function anotarBase(data) { ajustesBase = JSON.stringify(data); }

function empezarGuardado() { guardadosAqui += 1; }

/* Tras un guardado propio lo guardado es lo de esta página, ya normalizado por el programa: se vuelve a leer. */
function terminarGuardado(bien) {
  if (bien) { ponerAvisoAjeno(false); }
  pedir('GET', '/api/config', null, function (data) {
    if (bien && data && typeof data === 'object') { anotarBase(data); }
    finGuardado();
  }, finGuardado);
}

function finGuardado() {
  guardadosAqui = Math.max(0, guardadosAqui - 1);
  if (!guardadosAqui && comprobarLuego) {
    comprobarLuego = false;
    comprobarAjustes();
  }
}

function comprobarAjustes() {
  if (guardadosAqui || ajustesBase === null) {
    comprobarLuego = true;
    return;
  }
  pedir('GET', '/api/config', null, function (data) {
    if (!data || typeof data !== 'object' || guardadosAqui) { return; }
    if (JSON.stringify(data) !== ajustesBase) { ponerAvisoAjeno(true); }
  });
}

/* Una región de estado que siempre está: el lector de pantalla lo anuncia sin mover el foco. */
function ponerAvisoAjeno(si) {
  var el = $('aviso-ajeno');
  var t = si ? TEXTO_AJENO : '';
  if (el.textContent !== t) { el.textContent = t; }
}

/* Cada cambio de los ajustes instalados llega como evento "panel", también el primero de cada conexión. */
function vigilarAjustes() {
  if (flujoAjustes || !window.EventSource) { return; }
  try {
    flujoAjustes = new window.EventSource('/api/eventos');
  } catch (e) {
    flujoAjustes = null;
    return;
  }
  flujoAjustes.addEventListener('panel', comprobarAjustes);
}
