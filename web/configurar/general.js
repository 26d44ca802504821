// Ajustes generales y skins: el tema y el acento de la página, el selector de skins y los campos de la primera tarjeta.

function aplicarTema() {
  var b = document.body;
  b.setAttribute('data-tema', cfg.tema || 'zunel');
  if (cfg.acento) {
    b.style.setProperty('--acento', cfg.acento);
    b.style.setProperty('--etiqueta', cfg.acento);
  } else {
    b.style.removeProperty('--acento');
    b.style.removeProperty('--etiqueta');
  }
}

function pintarSkins() {
  var cont = $('skins');
  cont.innerHTML = SKINS.map(function (s) {
    var muestras = s[2].map(function (c) { return '<span class="muestra" style="background:' + c + '"></span>'; }).join('');
    return '<button type="button" class="skin' + (s[0] === cfg.tema ? ' elegida' : '') + '" data-skin="' + s[0] + '">' +
      '<span class="skin-nombre">' + escapar(s[1]) + '</span><span class="muestras">' + muestras + '</span></button>';
  }).join('');
  Array.prototype.forEach.call(cont.querySelectorAll('[data-skin]'), function (b) {
    b.addEventListener('click', function () {
      cfg.tema = b.getAttribute('data-skin');
      aplicarTema();
      redibujando(pintarSkins);
      cambiado();
    });
  });
}

/* Las casillas de la pantalla del iPad y del arranque con el PC van en su propia fila al final de la tarjeta general. */
function montarCasillas() {
  if ($('g-pantalla')) { return; }
  var fila = document.createElement('div');
  fila.className = 'fila';
  fila.innerHTML = '<div class="campo w50"><span class="etiqueta-campo">Pantalla</span>' +
    '<label class="check"><input type="checkbox" id="g-pantalla"><span>Mantener encendida la pantalla del iPad</span></label></div>' +
    '<div class="campo w50"><span class="etiqueta-campo">Al encender el PC</span>' +
    '<label class="check"><input type="checkbox" id="g-inicio"><span>Abrir ZUNEL Vizi al iniciar sesión en el PC ' +
    '(sin ventana, con un icono junto al reloj)</span></label></div>';
  $('general').appendChild(fila);
}

function pintarGeneral() {
  $('g-titulo').value = cfg.titulo || '';
  $('g-acento').value = colorSelector(cfg.acento, '#f7cb01');
  $('g-barra').checked = cfg.barra_lateral === true;
  // Sin la clave (un programa de antes) vale lo que el programa toma por defecto: sí.
  $('g-pantalla').checked = cfg.mantener_pantalla !== false;
  $('g-inicio').checked = cfg.abrir_al_iniciar === true;
  $('g-orientacion').value = cfg.orientacion || 'auto';
  $('g-columnas').value = cfg.columnas || 16;
  $('g-filas').value = cfg.filas || 11;
  $('g-ciudad').value = cfg.ciudad || '';
  $('g-lat').value = cfg.lat === undefined || cfg.lat === null ? '' : cfg.lat;
  $('g-lon').value = cfg.lon === undefined || cfg.lon === null ? '' : cfg.lon;
  $('g-puerto').value = cfg.puerto || 8765;
  $('g-fondo').value = cfg.fondo_imagen || '';
  $('g-pin').value = cfg.pin || '';
  $('g-nombre-red').value = cfg.nombre_red || '';
  pintarDireccionRed();
}

/* La dirección que resulta. Sin cambiar el nombre guardado, la que el PC atiende ahora (puede llevar "-2" tras un choque). */
var direccionRedActual = '';
function pintarDireccionRed() {
  var escrito = sanearNombreRed($('g-nombre-red').value.trim());
  var guardado = sanearNombreRed((cfg && cfg.nombre_red) || '');
  var puerto = window.location.port || '80';
  var texto;
  if (escrito === guardado) {
    texto = direccionRedActual || '…';
  } else if (!escrito) {
    texto = $('g-nombre-red').value.trim() ? 'Necesita al menos una letra o una cifra' : 'El nombre del PC, al guardar';
  } else {
    texto = direccionConNombre(escrito, puerto);
  }
  var el = $('g-nombre-red-direccion');
  if (el.textContent !== texto) { el.textContent = texto; }
}

/* Lo escrito en los campos pasa a cfg; tema y acento no, que se escriben al elegirlos. */
function leerGeneral() {
  cfg.titulo = $('g-titulo').value;
  cfg.barra_lateral = $('g-barra').checked;
  cfg.mantener_pantalla = $('g-pantalla').checked;
  cfg.abrir_al_iniciar = $('g-inicio').checked;
  cfg.orientacion = $('g-orientacion').value;
  cfg.columnas = leerEntero($('g-columnas').value, 16);
  cfg.filas = leerEntero($('g-filas').value, 11);
  cfg.ciudad = $('g-ciudad').value;
  cfg.lat = leerDecimal($('g-lat').value);
  cfg.lon = leerDecimal($('g-lon').value);
  cfg.puerto = leerEntero($('g-puerto').value, 8765);
  cfg.fondo_imagen = $('g-fondo').value.trim();
  cfg.pin = $('g-pin').value.trim();
  cfg.nombre_red = $('g-nombre-red').value.trim();
  // Tras guardar, el PC tarda un segundo en sondear el nombre nuevo.
  setTimeout(pedirDireccionRed, 2500);
}

/* Los campos existen desde el principio: se conectan una sola vez. */
function conectarGeneral() {
  montarCasillas();
  ['g-titulo', 'g-ciudad', 'g-lat', 'g-lon', 'g-puerto', 'g-pin', 'g-fondo'].forEach(function (id) {
    $(id).addEventListener('input', cambiado);
  });
  $('g-nombre-red').addEventListener('input', function () {
    pintarDireccionRed();
    cambiado();
  });
  pedirDireccionRed();
  $('g-barra').addEventListener('change', cambiado);
  $('g-pantalla').addEventListener('change', cambiado);
  $('g-inicio').addEventListener('change', cambiado);
  $('g-orientacion').addEventListener('change', function () {
    leerGeneral();
    cambiado();
  });
  ['g-columnas', 'g-filas'].forEach(function (id) {
    $(id).addEventListener('input', function () {
      leerGeneral();
      pintarMinimapa();
      cambiado();
    });
  });
  $('g-acento').addEventListener('input', function () {
    cfg.acento = $('g-acento').value.toLowerCase();
    aplicarTema();
    cambiado();
  });
  $('g-acento-quitar').addEventListener('click', function () {
    cfg.acento = '';
    aplicarTema();
    cambiado();
  });
}

/* El nombre que el PC atiende ahora; tras guardar otro, se vuelve a preguntar. */
function pedirDireccionRed() {
  pedir('GET', '/api/quien', null, function (d) {
    direccionRedActual = d && typeof d.direccion_red === 'string' ? d.direccion_red : '';
    pintarDireccionRed();
  });
}
