// Núcleo del panel: estado de la página, almacenamiento, peticiones, aviso, carga de ajustes, estado y clima.
var token = '';
var pinEscrito = '';
var toastTimer = null;
var configActual = null;
var configTexto = '';
var datosEstado = null;
var datosClima = null;
var historialCPU = [];
var historialRAM = [];
var modoTelefono = false;
var ultimaVertical = null;
var VISTA_ESCENA = null;
var CLAVE_TOKEN = 'vevodivuz_token';
var CLAVE_TELEFONO = 'vevodivuz_telefono';
var TEXTO_FALLO_ACCION = 'No se pudo. Revisa que ZUNEL Vizi siga abierto en el PC.';

function $(id) { return document.getElementById(id); }

/* El almacenamiento puede faltar (modo privado): nada depende de él. */
function leerAlmacen(clave) {
  try { return window.localStorage.getItem(clave); } catch (e) { return null; }
}

function guardarAlmacen(clave, valor) {
  try { window.localStorage.setItem(clave, valor); } catch (e) { /* sin almacenamiento */ }
}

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
    var data = null;
    try { data = JSON.parse(x.responseText); } catch (e) { data = null; }
    if (x.status >= 200 && x.status <= 299) {
      terminado = true;
      if (alOk) { alOk(data); }
      return;
    }
    if (x.status === 401 && data && data.error === 'sin_autorizar') { mostrarPIN(); }
    fallo(data, x.status);
  };
  x.onerror = function () { fallo(null, 0); };
  x.ontimeout = function () { fallo(null, 0); };
  x.onabort = function () { fallo(null, 0); };
  try {
    x.open(metodo, ruta, true);
    x.timeout = 10000;
    x.setRequestHeader('Content-Type', 'application/json');
    if (token) { x.setRequestHeader('X-Token', token); }
    x.send(cuerpo === undefined || cuerpo === null ? null : JSON.stringify(cuerpo));
  } catch (e) {
    setTimeout(function () { fallo(null, 0); }, 0);
  }
}

function toast(m) {
  var el = $('toast');
  el.textContent = m;
  el.classList.add('visible');
  if (toastTimer) { clearTimeout(toastTimer); }
  toastTimer = setTimeout(function () {
    toastTimer = null;
    el.classList.remove('visible');
  }, 2600);
}

function cargarTodo() {
  cargarPanel();
  cargarEstado();
  cargarClima();
}

function cargarPanel() {
  if (VISTA_ESCENA) {
    if (!configActual) {
      configActual = configVistaEscena(VISTA_ESCENA);
      configTexto = JSON.stringify(configActual);
      renderizar();
    }
    return;
  }
  pedir('GET', '/api/panel', null, function (d) {
    if (!d || typeof d !== 'object') { return; }
    var t = JSON.stringify(d);
    if (t === configTexto) { return; }
    configTexto = t;
    configActual = d;
    renderizar();
  });
}

function ponerConexion(ok) {
  var p = $('conexion');
  if (ok) { p.classList.add('ok'); } else { p.classList.remove('ok'); }
  ponerTexto($('conexion-texto'), ok ? 'PC conectado' : 'Sin conexión');
}

function cargarEstado() {
  pedir('GET', '/api/estado', null, function (d) {
    if (!d || typeof d !== 'object') { d = {}; }
    datosEstado = d;
    ponerConexion(true);
    historialCPU.push(numero(d.cpu));
    historialRAM.push(numero(d.ram_pct));
    while (historialCPU.length > 60) { historialCPU.shift(); }
    while (historialRAM.length > 60) { historialRAM.shift(); }
    actualizarEstadoUI();
    // Los valores cambian de largo ("--" a "100 %"): se vuelve a ajustar para que nada quede cortado.
    ajustarCajones();
    dibujarGraficas();
  }, function () {
    ponerConexion(false);
  });
}

function cargarClima() {
  pedir('GET', '/api/clima', null, function (d) {
    if (!d || typeof d !== 'object') { d = {}; }
    datosClima = d;
    actualizarClimaUI();
    ajustarCajones();
  }, function () {
    todos('[data-clima-desc]', function (el) { ponerTexto(el, 'Clima no disponible'); });
  });
}

function todos(selector, fn) {
  var l = document.querySelectorAll(selector);
  for (var i = 0; i < l.length; i++) { fn(l[i]); }
}

/* Solo se toca el DOM cuando el valor cambia. */
function ponerTexto(el, t) {
  if (el.textContent !== t) { el.textContent = t; }
}

function ponerEstilo(el, prop, v) {
  if (el.style[prop] !== v) { el.style[prop] = v; }
}

function ponerAtributo(el, nombre, v) {
  if (el.getAttribute(nombre) !== v) { el.setAttribute(nombre, v); }
}

function colorAcento() {
  var v = window.getComputedStyle(document.body).getPropertyValue('--acento');
  v = v ? v.trim() : '';
  return v || '#f7cb01';
}
