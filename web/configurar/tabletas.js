// Tarjeta "Tabletas emparejadas": la lista que da el programa, una fila por tableta, y desconectar una o todas.

var tabletas = { filas: {}, orden: [], timer: null, enviando: false };

function programarTabletas() {
  clearTimeout(tabletas.timer);
  tabletas.timer = setTimeout(pedirTabletas, CADA_TABLETAS);
}

function pedirTabletas() {
  clearTimeout(tabletas.timer);
  // Con la pestaña oculta no se pregunta: al volver a ella se pide enseguida.
  if (document.hidden) { return; }
  pedir('GET', '/api/tabletas', null, function (d) {
    programarTabletas();
    ponerTabletas(d);
  }, function (d, estado) {
    if (estado === 401) {
      clearTimeout(tabletas.timer);
      sinSesionTabletas();
      return;
    }
    programarTabletas();
  });
}

/* Esta tableta ya no está emparejada: la tarjeta se va y se pide el PIN; el foco que estaba en ella pasa al PIN. */
function sinSesionTabletas() {
  var caja = $('tabletas');
  var activo = document.activeElement;
  var conFoco = !activo || activo === document.body || caja.contains(activo);
  caja.hidden = true;
  $('pin-zona').hidden = false;
  if (conFoco) { $('pin-input').focus(); }
}

function crearFila(id) {
  var li = document.createElement('li');
  li.className = 'tableta';
  li.setAttribute('data-tableta', id);
  li.innerHTML = '<div class="tableta-texto"><span class="tableta-nombre"></span> <span class="tableta-esta" hidden>(este dispositivo)</span>' +
    '<span class="tableta-detalle"><span data-dato="direccion"></span><span data-dato="ultima"></span><span data-dato="primera"></span></span></div>' +
    '<button type="button" class="btn btn-chico peligro">Desconectar</button>';
  var f = { li: li, id: id, esta: false, textos: {}, boton: li.querySelector('button') };
  f.boton.addEventListener('click', function () { desconectarTableta(f); });
  return f;
}

function ponerDato(f, clave, el, t) {
  if (f.textos[clave] === t) { return; }
  f.textos[clave] = t;
  el.textContent = t;
  el.hidden = t === '';
}

function actualizarFila(f, t, ahora) {
  var x = textosTableta(t, ahora);
  var li = f.li;
  ponerDato(f, 'nombre', li.querySelector('.tableta-nombre'), x.nombre);
  ['direccion', 'ultima', 'primera'].forEach(function (k) { ponerDato(f, k, li.querySelector('[data-dato="' + k + '"]'), x[k]); });
  if (f.textos.boton !== x.boton) {
    f.textos.boton = x.boton;
    f.boton.setAttribute('aria-label', x.boton);
  }
  if (f.esta !== t.esta) {
    f.esta = t.esta;
    li.querySelector('.tableta-esta').hidden = !t.esta;
  }
}

/* Pone la lista: se quitan, añaden y ordenan filas por id y solo se escribe lo que cambió. */
function ponerTabletas(d) {
  var lista = listaTabletas(d);
  if (!lista) { return; }
  var ul = $('tabletas-lista');
  var ahora = Date.now();
  var activo = document.activeElement;
  var ids = lista.map(function (t) { return t.id; });
  var perdioFoco = -1;
  var seFueEsta = false;
  tabletas.orden.forEach(function (id, i) {
    if (ids.indexOf(id) >= 0) { return; }
    var f = tabletas.filas[id];
    if (f.li.contains(activo)) { perdioFoco = i; }
    if (f.esta) { seFueEsta = true; }
    ul.removeChild(f.li);
    delete tabletas.filas[id];
  });
  lista.forEach(function (t, i) {
    var f = tabletas.filas[t.id];
    if (!f) {
      f = crearFila(t.id);
      tabletas.filas[t.id] = f;
    }
    actualizarFila(f, t, ahora);
    if (ul.children[i] !== f.li) {
      var teniaFoco = f.li.contains(document.activeElement);
      ul.insertBefore(f.li, ul.children[i] || null);
      if (teniaFoco) { f.boton.focus(); }
    }
  });
  var antes = tabletas.orden;
  var todas = $('btn-desconectar-todas');
  tabletas.orden = ids;
  $('tabletas').hidden = false;
  $('tabletas-vacia').hidden = lista.length > 0;
  todas.hidden = lista.length === 0;
  if (perdioFoco >= 0) {
    enfocarTrasQuitar(antes, perdioFoco);
  } else if (activo === todas && todas.hidden) {
    $('tabletas-titulo').focus();
  }
  // Si se desconectó este mismo dispositivo, su próxima petición ya no pasa: se comprueba enseguida.
  if (seFueEsta) { pedirTabletas(); }
}

/* La fila con el foco se fue: a la siguiente que queda, si no a "Desconectar todas" o al título. */
function enfocarTrasQuitar(antes, i) {
  for (var k = i + 1; k < antes.length; k++) {
    if (tabletas.filas[antes[k]]) {
      tabletas.filas[antes[k]].boton.focus();
      return;
    }
  }
  var todas = $('btn-desconectar-todas');
  (todas.hidden ? $('tabletas-titulo') : todas).focus();
}

function enviarTabletas(cuerpo, textoFallo) {
  if (tabletas.enviando) { return; }
  tabletas.enviando = true;
  pedir('POST', '/api/tabletas', cuerpo, function (d) {
    tabletas.enviando = false;
    ponerTabletas(d);
  }, function (d, estado) {
    tabletas.enviando = false;
    if (estado === 401) {
      sinSesionTabletas();
      return;
    }
    toast((d && d.mensaje) || textoFallo);
    // Ya no estaba: la lista se trae de nuevo y su fila se va.
    if (estado === 404) { pedirTabletas(); }
  });
}

function desconectarTableta(f) {
  if (f.esta && !window.confirm('¿Desconectar este dispositivo? Para volver a entrar tendrás que escribir el PIN o escanear el código QR del PC.')) { return; }
  enviarTabletas({ desconectar: f.id }, 'No se pudo desconectar la tableta.');
}

function desconectarTodas() {
  if (!window.confirm('¿Desconectar todas las tabletas? Cada una tendrá que volver a escribir el PIN o escanear el código QR del PC.')) { return; }
  enviarTabletas({ desconectar_todas: true }, 'No se pudieron desconectar las tabletas.');
}

function conectarTabletas() {
  $('btn-desconectar-todas').addEventListener('click', desconectarTodas);
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) { pedirTabletas(); }
  });
}
