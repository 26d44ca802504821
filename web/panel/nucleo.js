// Núcleo del panel: estado de la página, almacenamiento, peticiones, aviso, carga de ajustes, estado y clima.
var token = '';
var pinEscrito = '';
var toastTimer = null;
var configActual = null;
var configTexto = '';
var datosEstado = null;
var datosClima = null;
var climaFallido = false;
var historialCPU = [];
var historialRAM = [];
var modoTelefono = false;
var ultimaVertical = null;
var VISTA_ESCENA = null;
var CLAVE_TOKEN = 'vevodivuz_token';
var CLAVE_TELEFONO = 'vevodivuz_telefono';
var TEXTO_FALLO_ACCION = 'No se pudo. Revisa que ZUNEL Vizi siga abierto en el PC.';
var PERIODO_ESTADO = 3000;
var PERIODO_PANEL = 8000;
var PERIODO_CLIMA = 15 * 60 * 1000;
var LIMITE_PETICION = 10000;
var canalPanel = crearCanal();
var canalEstado = crearCanal();
var canalClima = crearCanal();
var volumenValidoDesde = 0;  // primer sondeo de estado cuyo volumen vale (ver actualizarVolumenUI)
var estadoDeFlujo = false;  // datosEstado llegó por el flujo de eventos, no por un sondeo

function $(id) { return document.getElementById(id); }

/* El almacenamiento puede faltar (modo privado): nada depende de él. */
function leerAlmacen(clave) {
  try { return window.localStorage.getItem(clave); } catch (e) { return null; }
}

function guardarAlmacen(clave, valor) {
  try { window.localStorage.setItem(clave, valor); } catch (e) { /* sin almacenamiento */ }
}

/* El programa cambia el token compartido de antes por el propio de esta tableta en una cabecera de la respuesta. */
function renovarToken(x) {
  var nuevo = x.getResponseHeader('X-Token-Nuevo');
  if (!nuevo || !/^[0-9a-f]{64}$/.test(nuevo) || nuevo === token) { return; }
  token = nuevo;
  guardarAlmacen(CLAVE_TOKEN, token);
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
    renovarToken(x);
    var data = null, json = true;
    try { data = JSON.parse(x.responseText); } catch (e) { json = false; }
    // Un 2xx que no es JSON (un portal cautivo, la página de un proxy) no trae datos: cuenta como fallo.
    if (x.status >= 200 && x.status <= 299 && json) {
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
    x.timeout = LIMITE_PETICION;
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

function crearCanal() {
  return { enCurso: false, desde: 0, numero: 0, aplicado: 0, pendiente: false };
}

/* Un sondeo por canal a la vez: el del temporizador que vence mientras otro está fuera no sale (un PC lento no
   recibe una petición tras otra); uno pedido aposta (al volver a la vista, tras entrar) sale en cuanto ese vuelve.
   Una respuesta más vieja que lo ya aplicado se descarta. Una petición que el navegador perdió (una tableta que
   durmió) no bloquea el canal más allá de su límite. */
function sondear(canal, ruta, alOk, alError, periodico) {
  var ahora = Date.now();
  if (canal.enCurso && ahora - canal.desde < LIMITE_PETICION + 5000) {
    if (!periodico) { canal.pendiente = true; }
    return;
  }
  var n = ++canal.numero;
  canal.enCurso = true;
  canal.desde = ahora;
  canal.pendiente = false;
  function fin() {
    if (n !== canal.numero) { return; }
    canal.enCurso = false;
    if (canal.pendiente) { sondear(canal, ruta, alOk, alError); }
  }
  function aplicar(fn, a, b) {
    if (n > canal.aplicado) {
      canal.aplicado = n;
      fn(a, b);
    }
    fin();
  }
  pedir('GET', ruta, null, function (d) {
    if (d && typeof d === 'object' && !Array.isArray(d)) { aplicar(alOk, d); } else { aplicar(alError, d, 200); }
  }, function (d, estado) { aplicar(alError, d, estado); });
}

function cargarTodo() {
  cargarPanel();
  cargarEstado();
  cargarClima();
  reabrirFlujo();
}

function cargarPanel(periodico) {
  // La vista de escena se dibuja una vez, cuando el programa dice qué accesos tiene guardados (ver extraSegura).
  if (VISTA_ESCENA) {
    if (configActual) { return; }
    sondear(canalPanel, '/api/panel', function (d) {
      if (configActual) { return; }
      configActual = configVistaEscena(VISTA_ESCENA, d.widgets);
      configTexto = JSON.stringify(configActual);
      renderizar();
    }, function () {}, periodico);
    return;
  }
  sondear(canalPanel, '/api/panel', aplicarPanel, function () {}, periodico);
}

/* Solo se vuelve a dibujar si los ajustes cambiaron de verdad. */
function aplicarPanel(d) {
  var t = JSON.stringify(d);
  if (t === configTexto) { return; }
  configTexto = t;
  configActual = d;
  renderizar();
}

function ponerConexion(ok) {
  ponerClase($('conexion'), 'ok', ok);
  ponerTexto($('conexion-texto'), ok ? 'PC conectado' : 'Sin conexión');
  // Sin el PC los últimos valores se quedan, atenuados; el reloj sigue.
  ponerClase($('app'), 'sin-conexion', !ok);
}

function cargarEstado(periodico) {
  sondear(canalEstado, '/api/estado', function (d) {
    estadoDeFlujo = false;
    aplicarEstado(d);
  }, function () {
    ponerConexion(false);
  }, periodico);
}

function aplicarEstado(d) {
  datosEstado = d;
  ponerConexion(true);
  historialCPU.push(numero(d.cpu));
  historialRAM.push(numero(d.ram_pct));
  while (historialCPU.length > 60) { historialCPU.shift(); }
  while (historialRAM.length > 60) { historialRAM.shift(); }
  actualizarEstadoUI();
  // Los valores cambian de largo ("--" a "100 %"): se vuelve a ajustar si hace falta, y se dibujan las gráficas.
  ajustarTrasEstado();
}

function aplicarClima(d) {
  datosClima = d;
  climaFallido = false;
  actualizarClimaUI();
  ajustarCajones();
}

function cargarClima(periodico) {
  sondear(canalClima, '/api/clima', aplicarClima, function () {
    climaFallido = true;
    actualizarClimaUI();
    // El aviso es más largo que "Cargando clima…": la caja se vuelve a ajustar para que quepa.
    ajustarCajones();
  }, periodico);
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

function ponerClase(el, clase, si) {
  if (el.classList.contains(clase) !== si) { el.classList.toggle(clase, si); }
}

function ponerAtributo(el, nombre, v) {
  if (el.getAttribute(nombre) !== v) { el.setAttribute(nombre, v); }
}

/* El acento solo cambia con la piel o con el acento propio, que van en atributos del body: leerlos no obliga a
   recalcular estilos, y el valor calculado se lee solo cuando cambian. */
var acentoLeido = { clave: null, valor: '' };

function colorAcento() {
  var b = document.body;
  var clave = b.getAttribute('data-tema') + '|' + b.getAttribute('style');
  if (clave !== acentoLeido.clave) {
    var v = window.getComputedStyle(b).getPropertyValue('--acento');
    v = v ? v.trim() : '';
    acentoLeido = { clave: clave, valor: v || '#f7cb01' };
  }
  return acentoLeido.valor;
}
