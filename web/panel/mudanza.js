// Mudanza al nombre del PC: un panel abierto en una IP comprueba si NOMBRE.local llega a este mismo programa y se pasa allí con sus ajustes.

var LIMITE_OTRA_DIRECCION = 5000;
var mudandose = false;

/* Sin token ni cabeceras propias: una petición simple, sin consulta previa del navegador; '' si no llega. */
function instanciaEn(direccion, alFin) {
  var x = new XMLHttpRequest();
  var hecho = false;
  function fin(v) {
    if (hecho) { return; }
    hecho = true;
    alFin(v);
  }
  x.onload = function () {
    var d = null;
    try { d = JSON.parse(x.responseText); } catch (e) { d = null; }
    fin(x.status === 200 && d && typeof d.instancia === 'string' ? d.instancia : '');
  };
  x.onerror = function () { fin(''); };
  x.ontimeout = function () { fin(''); };
  x.onabort = function () { fin(''); };
  try {
    x.open('GET', direccion + '/api/quien', true);
    x.timeout = LIMITE_OTRA_DIRECCION;
    x.send(null);
  } catch (e) {
    setTimeout(function () { fin(''); }, 0);
  }
}

function todoElAlmacen() {
  var r = {};
  try {
    var s = window.localStorage;
    for (var i = 0; i < s.length; i++) { r[s.key(i)] = s.getItem(s.key(i)); }
  } catch (e) { /* sin almacenamiento: no viaja nada */ }
  return r;
}

function terminarMudanza() { mudandose = false; }

/* Si el nombre no se resuelve o lleva a otro programa, nada cambia y no se dice nada. */
function comprobarMudanza() {
  if (mudandose || VISTA_ESCENA || !token || !debeMudarse(window.location.hostname)) { return; }
  mudandose = true;
  pedir('GET', '/api/quien', null, function (d) {
    var destino = d ? direccionRedValida(d.direccion_red) : '';
    if (!destino || !d.instancia) { return terminarMudanza(); }
    instanciaEn(destino, function (otra) {
      if (otra !== d.instancia) { return terminarMudanza(); }
      // Ya se mudó a ese nombre: allí tiene su propio token y sus ajustes.
      if (leerAlmacen(CLAVE_MUDADO) === destino) {
        window.location.href = destino + '/';
        return;
      }
      pedir('POST', '/api/mudanza', {}, function (m) {
        if (!m || !/^[0-9a-f]{32,128}$/.test(m.codigo || '')) { return terminarMudanza(); }
        guardarAlmacen(CLAVE_MUDADO, destino);
        window.location.href = direccionMudanza(destino, m.codigo, todoElAlmacen());
      }, terminarMudanza);
    });
  }, terminarMudanza);
}

/* Los ajustes traídos de la otra dirección, una vez aceptado su código. */
function guardarAjustesTraidos(ajustes) {
  Object.keys(ajustes || {}).forEach(function (k) { guardarAlmacen(k, ajustes[k]); });
  modoTelefono = leerAlmacen(CLAVE_TELEFONO) === '1';
}

function conectarMudanza() {
  comprobarMudanza();
  setInterval(comprobarMudanza, MUDANZA_CADA);
}
