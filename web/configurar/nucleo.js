// Núcleo de la página: estado, peticiones, PIN, carga, guardado, restablecer, aviso, zona de error y arranque.

var cfg = null;
var token = '';
var toastTimer = null;

try { token = localStorage.getItem('vevodivuz_token') || ''; } catch (e) { token = ''; }

/* El panel lee la misma clave: un acceso o una renovación en esta página sirve a las dos. */
function guardarToken(t) {
  token = t;
  try { localStorage.setItem('vevodivuz_token', t); } catch (e) { /* solo en memoria */ }
}

/* El programa cambia el token compartido de antes por el propio de esta tableta en una cabecera de la respuesta. */
function renovarToken(x) {
  var nuevo = x.getResponseHeader('X-Token-Nuevo');
  if (nuevo && /^[0-9a-f]{64}$/.test(nuevo) && nuevo !== token) { guardarToken(nuevo); }
}

function $(id) { return document.getElementById(id); }

function escapar(s) {
  if (s === undefined || s === null) { return ''; }
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/* La única forma de hablar con el programa: JSON de ida y vuelta, con el token si lo hay. */
function pedir(metodo, ruta, cuerpo, alOk, alError) {
  var x = new XMLHttpRequest();
  var terminado = false;
  function fallo(data, estado) {
    if (terminado) { return; }
    terminado = true;
    if (alError) { alError(data, estado); }
  }
  x.onload = function () {
    if (terminado) { return; }
    renovarToken(x);
    var data = null;
    try { data = JSON.parse(x.responseText); } catch (e) { data = null; }
    if (x.status >= 200 && x.status <= 299) {
      terminado = true;
      if (alOk) { alOk(data); }
      return;
    }
    fallo(data, x.status);
  };
  x.onerror = function () { fallo(null, 0); };
  x.ontimeout = function () { fallo(null, 0); };
  x.onabort = function () { fallo(null, 0); };
  try {
    x.open(metodo, ruta, true);
    x.timeout = 12000;
    x.setRequestHeader('Content-Type', 'application/json');
    if (token) { x.setRequestHeader('X-Token', token); }
    x.send(cuerpo === undefined || cuerpo === null ? null : JSON.stringify(cuerpo));
  } catch (e) {
    setTimeout(function () { fallo(null, 0); }, 0);
  }
}

function toast(m) {
  var t = $('toast');
  t.textContent = m;
  t.classList.add('visible');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(function () { t.classList.remove('visible'); }, 3400);
}

function cambiado() { $('estado-guardar').textContent = 'Cambios sin guardar'; }

function mostrarError(mensaje, linea) {
  var z = $('error-zona');
  z.textContent = 'Error en la configuración: ' + mensaje + ' (línea ' + linea + '). ' +
    'Envía una captura de este mensaje a soporte@elzunel.com para que lo arreglemos.';
  z.hidden = false;
}

window.addEventListener('error', function (ev) {
  mostrarError(ev.message || 'desconocido', ev.lineno || 0);
});

/* Cada parte de la página se dibuja por su cuenta: si una falla, las demás siguen. */
function seccion(fn) {
  try {
    fn();
  } catch (e) {
    if (window.console) { console.error('Sección con error:', e); }
    mostrarError(e && e.message ? e.message : String(e), 0);
  }
}

function mostrarTodo() {
  $('pin-zona').hidden = true;
  $('contenido').hidden = false;
  $('barra-guardar').hidden = false;
  if (!Array.isArray(cfg.widgets)) { cfg.widgets = []; }
  try {
    resolverSolapes(-1, cfg);
  } catch (e) {
    if (window.console) { console.error(e); }
  }
  // Tras una plantilla, una copia cargada o restablecer, el foco sigue en el botón pulsado.
  redibujando(function () {
    seccion(function () { aplicarTema(); });
    seccion(function () { pintarSkins(); });
    seccion(function () { pintarGeneral(); });
    seccion(function () { pintarPlantillas(); });
    seccion(function () { pintarMinimapa(); });
    seccion(function () { pintarAgregar(); });
    seccion(function () { pintarWidgets(); });
  });
}

function cargar() {
  pedir('GET', '/api/config', null, function (data) {
    if (!data || typeof data !== 'object') {
      toast('No se pudo cargar la configuración. Revisa que ZUNEL Vizi siga abierto.');
      return;
    }
    anotarBase(data);
    cfg = data;
    mostrarTodo();
    pedirTabletas();
    vigilarAjustes();
  }, function (data, estado) {
    if (estado === 401) {
      $('pin-zona').hidden = false;
      $('pin-input').focus();
      return;
    }
    toast('No se pudo cargar la configuración. Revisa que ZUNEL Vizi siga abierto.');
  });
}

function entrar() {
  pedir('POST', '/api/login', { pin: $('pin-input').value }, function (data) {
    guardarToken((data && data.token) || '');
    $('pin-input').value = '';
    cargar();
  }, function (data) {
    toast((data && data.mensaje) || 'PIN incorrecto');
  });
}

function guardar() {
  leerGeneral();
  empezarGuardado();
  pedir('POST', '/api/config', cfg, function (data) {
    terminarGuardado(true);
    $('estado-guardar').textContent = 'Guardado';
    var m = 'Configuración guardada. El panel del iPad se actualiza solo.';
    if (data && Array.isArray(data.avisos) && data.avisos.length) { m += ' ' + data.avisos.join(' '); }
    toast(m);
  }, function (data) {
    terminarGuardado(false);
    toast((data && data.mensaje) || 'No se pudo guardar.');
  });
}

function restablecerDiseno() {
  if (!window.confirm('¿Restablecer el diseño de fábrica? Se pierden tus cambios de widgets y skin.')) { return; }
  empezarGuardado();
  pedir('POST', '/api/restablecer', {}, function () {
    terminarGuardado(true);
    toast('Diseño restablecido');
    cargar();
  }, function () {
    terminarGuardado(false);
    toast('No se pudo restablecer.');
  });
}

/* La versión para "Acerca de": una sola vez al abrir, sin límite de tiempo; solo vale un 200. */
function pedirVersion() {
  var x = new XMLHttpRequest();
  x.onload = function () {
    renovarToken(x);
    if (x.status !== 200) { return; }
    try {
      var d = JSON.parse(x.responseText);
      if (d && d.version) { $('acerca-version').textContent = d.version; }
    } catch (e) { /* se queda en … */ }
  };
  x.open('GET', '/api/estado', true);
  x.setRequestHeader('Content-Type', 'application/json');
  if (token) { x.setRequestHeader('X-Token', token); }
  x.send(null);
}

/* La barra de guardar va fija abajo: el campo que se edita nunca debe quedar debajo de ella. */
function despejarFoco(ev) {
  var el = ev.target;
  if (!el || !/^(INPUT|SELECT|TEXTAREA)$/.test(el.tagName) || $('barra-guardar').hidden) { return; }
  setTimeout(function () {
    var r = el.getBoundingClientRect();
    var tope = $('barra-guardar').getBoundingClientRect().top;
    if (r.bottom > tope - 8) { window.scrollBy(0, r.bottom - tope + 24); }
  }, 0);
}

function iniciar() {
  $('btn-panel').addEventListener('click', function () { window.location.href = '/'; });
  $('btn-pin').addEventListener('click', entrar);
  $('btn-guardar').addEventListener('click', guardar);
  $('btn-restablecer').addEventListener('click', restablecerDiseno);
  document.addEventListener('focusin', despejarFoco);
  conectarGeneral();
  conectarEmparejar();
  conectarCopia();
  conectarTabletas();
  cargar();
  pedirVersion();
}
