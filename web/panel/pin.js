// Pantalla del PIN: teclado, puntos y acceso con "/api/login".
function construirTeclado() {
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
}

function mostrarPIN() {
  var o = $('pin-overlay');
  if (o.classList.contains('visible')) { return; }
  pinEscrito = '';
  pintarPIN();
  o.classList.add('visible');
}

function ocultarPIN() {
  $('pin-overlay').classList.remove('visible');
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
