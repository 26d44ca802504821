// Pantalla del PIN: teclado, puntos y acceso con "/api/login".
function construirTeclado() {
  document.addEventListener('keydown', teclaFisicaPIN);
  document.addEventListener('focusin', focoDentroPIN);
  var teclas = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', 'Borrar'];
  var t = $('teclado');
  teclas.forEach(function (v) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'tecla' + (v === '' ? ' vacia' : '') + (v === 'Borrar' ? ' borrar' : '');
    b.textContent = v;
    if (v !== '') {
      b.setAttribute('data-tecla', v);
      b.addEventListener('click', function () { teclaPIN(v); });
    }
    t.appendChild(b);
  });
}

function pintarPIN() {
  var s = '';
  for (var i = 0; i < 4; i++) { s += i < pinEscrito.length ? '●' : '·'; }
  $('pin-puntos').textContent = s;
  ponerTexto($('pin-cifras'), pinEscrito.length ? pinEscrito.length + ' de 4 cifras' : '');
}

function pinAbierto() {
  return $('pin-overlay').classList.contains('visible');
}

/* Un diálogo modal: toma el foco y lo guarda hasta cerrarse. */
function mostrarPIN() {
  var o = $('pin-overlay');
  if (pinAbierto()) { return; }
  pinEscrito = '';
  pintarPIN();
  o.classList.add('visible');
  o.focus();
}

function ocultarPIN() {
  var o = $('pin-overlay');
  var conFoco = o.contains(document.activeElement);
  o.classList.remove('visible');
  if (conFoco) { $('rejilla').focus(); }
}

/* Con el PIN a la vista, las cifras y el borrado del teclado valen como las del teclado en pantalla, y el tabulador
   recorre solo las teclas del diálogo. */
function teclaFisicaPIN(ev) {
  if (!pinAbierto() || ev.altKey || ev.ctrlKey || ev.metaKey) { return; }
  var c = ev.keyCode;
  var cifra = c >= 48 && c <= 57 ? c - 48 : (c >= 96 && c <= 105 ? c - 96 : -1);
  if (cifra >= 0 && !ev.shiftKey) {
    ev.preventDefault();
    teclaPIN(String(cifra));
  } else if (c === 8 || c === 46) {
    ev.preventDefault();
    teclaPIN('Borrar');
  } else if (c === 9) {
    var teclas = $('teclado').querySelectorAll('[data-tecla]');
    var primera = teclas[0], ultima = teclas[teclas.length - 1];
    var activo = document.activeElement;
    var dentro = Array.prototype.indexOf.call(teclas, activo) >= 0;
    if (!dentro || (ev.shiftKey && activo === primera) || (!ev.shiftKey && activo === ultima)) {
      ev.preventDefault();
      (ev.shiftKey ? ultima : primera).focus();
    }
  }
}

/* Nada detrás del diálogo recibe el foco mientras está abierto. */
function focoDentroPIN(ev) {
  if (pinAbierto() && !$('pin-overlay').contains(ev.target)) { $('pin-overlay').focus(); }
}

function teclaPIN(v) {
  $('pin-error').textContent = '';
  if (v === 'Borrar') {
    pinEscrito = pinEscrito.slice(0, -1);
  } else if (pinEscrito.length < 4) {
    pinEscrito += v;
  }
  pintarPIN();
  if (pinEscrito.length === 4) { enviarPIN(pinEscrito); }
}

/* La respuesta buena de "/api/login", con PIN o con el código del QR. */
function entrarConToken(d) {
  token = d && typeof d.token === 'string' ? d.token : '';
  guardarAlmacen(CLAVE_TOKEN, token);
  pinEscrito = '';
  ocultarPIN();
  toast('iPad conectado al PC');
  cargarTodo();
}

function enviarPIN(pin) {
  pedir('POST', '/api/login', { pin: pin }, entrarConToken, function (d) {
    $('pin-error').textContent = d && d.mensaje ? d.mensaje : 'No se pudo conectar.';
    pinEscrito = '';
    pintarPIN();
  });
}
