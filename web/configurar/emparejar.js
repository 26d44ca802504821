// Tarjeta "Conectar el iPad": el QR con la dirección del PC y un código de un solo uso; solo se ve en el propio PC.
/* global qrcode -- del guion de node-qrcode-generator que va antes en la página */

var emparejar = { datos: null, elegida: '', opciones: '', dibujada: '', timer: null, parado: false, permitiendo: false };

function programarEmparejar(ms) {
  clearTimeout(emparejar.timer);
  emparejar.timer = setTimeout(pedirEmparejar, ms);
}

function pedirEmparejar() {
  clearTimeout(emparejar.timer);
  // Con la pestaña oculta no se pregunta: al volver a ella se pide enseguida.
  if (emparejar.parado || document.hidden) { return; }
  pedir('GET', '/api/emparejar', null, function (d) {
    if (d && typeof d.codigo === 'string') {
      emparejar.datos = d;
      seccion(pintarEmparejar);
    }
    programarEmparejar(esperaRenovar(d && d.vence_en_ms));
  }, function (d, estado) {
    // Fuera del PC la tarjeta no existe y no se vuelve a preguntar.
    if (estado === 403) {
      emparejar.parado = true;
      $('emparejar').hidden = true;
      return;
    }
    programarEmparejar(CADA_EMPAREJAR);
  });
}

function pintarEmparejar() {
  var d = emparejar.datos;
  var lista = direccionesConNombre(d.nombre_red, direccionesUtiles(d.direcciones));
  $('emparejar').hidden = false;
  $('emparejar-sin-red').hidden = lista.length > 0;
  ['qr-emparejar', 'emparejar-camara', 'emparejar-a-mano'].forEach(function (id) { $(id).hidden = lista.length === 0; });
  $('emparejar-elegir').hidden = lista.length < 2;
  pintarBloqueo(d.pin_bloqueado === true);
  if (!lista.length) { return; }
  if (lista.indexOf(emparejar.elegida) < 0) { emparejar.elegida = lista[0]; }
  var sel = $('emparejar-red');
  if (lista.join(' ') !== emparejar.opciones) {
    emparejar.opciones = lista.join(' ');
    sel.innerHTML = '';
    lista.forEach(function (ip) {
      var o = document.createElement('option');
      o.value = ip;
      o.textContent = direccionPanel(ip, d.puerto);
      sel.appendChild(o);
    });
  }
  sel.value = emparejar.elegida;
  ponerTextoSiCambia($('emparejar-direccion'), direccionPanel(emparejar.elegida, d.puerto));
  ponerTextoSiCambia($('emparejar-pin'), 'PIN: ' + (d.pin || ''));
  var url = direccionEmparejar(emparejar.elegida, d.puerto, d.codigo);
  if (url !== emparejar.dibujada) {
    dibujarQR($('qr-emparejar'), url);
    emparejar.dibujada = url;
  }
}

/* Al irse el botón de desbloquear, el foco queda en la tarjeta: en el selector de dirección si se ve, si no en el título. */
function pintarBloqueo(bloqueado) {
  var caja = $('emparejar-bloqueo');
  if (caja.hidden === !bloqueado) { return; }
  var conFoco = caja.contains(document.activeElement);
  caja.hidden = !bloqueado;
  if (conFoco) { ($('emparejar-elegir').hidden ? $('emparejar-titulo') : $('emparejar-red')).focus(); }
}

function permitirPIN() {
  if (emparejar.permitiendo) { return; }
  emparejar.permitiendo = true;
  pedir('POST', '/api/permitir_pin', null, function (d) {
    emparejar.permitiendo = false;
    toast((d && d.mensaje) || 'El PIN vuelve a estar permitido.');
    pedirEmparejar();
  }, function (d) {
    emparejar.permitiendo = false;
    toast((d && d.mensaje) || 'No se pudo volver a permitir el PIN.');
  });
}

function ponerTextoSiCambia(el, t) {
  if (el.textContent !== t) { el.textContent = t; }
}

/* El SVG sale solo de los módulos del código: ningún texto de fuera entra en el marcado. */
function dibujarQR(el, texto) {
  var q = qrcode(0, 'M');
  q.addData(texto, 'Byte');
  q.make();
  el.innerHTML = q.createSvgTag({ cellSize: 1, margin: 4, scalable: true });
}

function conectarEmparejar() {
  $('btn-permitir-pin').addEventListener('click', permitirPIN);
  $('emparejar-red').addEventListener('change', function () {
    emparejar.elegida = $('emparejar-red').value;
    if (emparejar.datos) { seccion(pintarEmparejar); }
  });
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) { pedirEmparejar(); }
  });
  pedirEmparejar();
}
