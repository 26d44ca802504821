// Tarjetas de los cuadros y barra de agregar: un control por clave, con su defecto a la vista y escrito solo al cambiarlo.

function opcionesLista(lista, elegido) {
  return lista.map(function (o) {
    return '<option value="' + escapar(o[0]) + '"' + (o[0] === elegido ? ' selected' : '') + '>' + escapar(o[1]) + '</option>';
  }).join('');
}

/* Una lista que escribe en opciones (data-op) o en una clave del cuadro (data-directo). */
function listaHTML(etiqueta, atributo, clave, lista, elegido, ancho) {
  return '<label class="campo ' + (ancho || 'w25') + '"><span>' + escapar(etiqueta) + '</span>' +
    '<select ' + atributo + '="' + clave + '">' + opcionesLista(lista, elegido) + '</select></label>';
}

function checkHTML(w, clave, etiqueta, defecto) {
  return '<label class="check"><input type="checkbox" data-op="' + clave + '"' + (opcion(w, clave, defecto) === true ? ' checked' : '') +
    '><span>' + escapar(etiqueta) + '</span></label>';
}

function pasoHTML(etiqueta, campo, valor) {
  return '<div class="paso"><span class="paso-nombre">' + escapar(etiqueta) + '</span><div class="paso-fila">' +
    '<button type="button" class="paso-btn" data-paso="' + campo + '" data-delta="-1" aria-label="' + escapar(etiqueta) + ' menos">−</button>' +
    '<span class="paso-valor">' + escapar(valor) + '</span>' +
    '<button type="button" class="paso-btn" data-paso="' + campo + '" data-delta="1" aria-label="' + escapar(etiqueta) + ' más">+</button></div></div>';
}

function formaEstiloHTML(w) {
  var h = listaHTML('Forma del cuadro', 'data-directo', 'forma', FORMAS, w.forma || 'redondeada');
  if (ESTILOS[w.tipo]) {
    h += listaHTML('Estilo de visualización', 'data-op', 'estilo', ESTILOS[w.tipo], opcion(w, 'estilo', ESTILOS[w.tipo][0][0]));
  }
  if (w.tipo === 'clima' || w.tipo === 'hora_clima') {
    h += listaHTML('Estilo del clima', 'data-op', 'estilo_clima', ESTILOS_CLIMA, opcion(w, 'estilo_clima', 'clasico'));
  }
  return '<div class="fila">' + h + '</div>';
}

function colorHTML(etiqueta, w) {
  return '<label class="campo w25"><span>' + escapar(etiqueta) + '</span>' +
    '<input type="color" data-directo="color" value="' + colorSelector(w.color, '#f7cb01') + '"></label>';
}

function textoAreaHTML(etiqueta, w, marcador) {
  var t = opcion(w, 'texto', '');
  return '<div class="fila"><label class="campo w100"><span>' + escapar(etiqueta) + '</span>' +
    '<textarea data-texto rows="4" placeholder="' + escapar(marcador) + '">' + escapar(typeof t === 'string' ? t : '') + '</textarea></label></div>';
}

function opcionesHTML(w) {
  var checks = '';
  switch (w.tipo) {
    case 'hora_clima':
      checks = checkHTML(w, 'formato24', 'Formato 24 horas', false) + checkHTML(w, 'mostrar_fecha', 'Mostrar fecha', true) +
        checkHTML(w, 'mostrar_clima', 'Mostrar clima', true) + checkHTML(w, 'mostrar_humedad', 'Humedad y viento', false);
      break;
    case 'reloj':
      checks = checkHTML(w, 'formato24', 'Formato 24 horas', false) + checkHTML(w, 'mostrar_fecha', 'Mostrar fecha', true);
      break;
    case 'clima':
      checks = checkHTML(w, 'mostrar_humedad', 'Humedad y viento', false);
      break;
    case 'estado':
      return '<div class="fila">' + listaHTML('Estilo', 'data-op', 'estilo', ESTILOS_ESTADO, opcion(w, 'estilo', 'barras')) + '</div>' +
        '<div class="checks">' + checkHTML(w, 'cpu', 'CPU', true) + checkHTML(w, 'ram', 'RAM', true) +
        checkHTML(w, 'disco', 'Disco C:', true) + checkHTML(w, 'wifi', 'WiFi', true) + '</div>';
    case 'medidor':
      return '<div class="fila">' + listaHTML('Mide', 'data-op', 'metrica', METRICAS, opcion(w, 'metrica', 'cpu')) +
        colorHTML('Color del anillo', w) + '</div>';
    case 'acceso':
      return '<div class="fila">' +
        '<label class="campo w25"><span>Icono (letras cortas)</span><input type="text" maxlength="4" data-directo="icono" value="' + escapar(w.icono) + '"></label>' +
        colorHTML('Color del icono', w) +
        listaHTML('Tipo de acceso', 'data-directo', 'tipo_acceso', TIPOS_ACCESO, w.tipo_acceso || 'programa') + '</div>' +
        '<div class="fila"><label class="campo w50"><span>Ruta del programa / carpeta, o dirección web</span>' +
        '<input type="text" data-directo="target" value="' + escapar(w.target) + '" placeholder="C:\\Ruta\\Programa.exe  ·  https://…"></label>' +
        '<label class="campo w50"><span>O buscar estos .exe en el PC (separados por comas)</span>' +
        '<input type="text" data-buscar value="' + escapar((Array.isArray(w.buscar) ? w.buscar : []).join(', ')) + '" placeholder="Programa.exe, Otro.exe"></label></div>';
    case 'multimedia':
      checks = checkHTML(w, 'volumen', 'Control de volumen', true) + checkHTML(w, 'silencio', 'Botón de silencio', true);
      break;
    case 'acciones':
      var marcadas = opcion(w, 'acciones', ACCIONES_DEFECTO);
      if (!Array.isArray(marcadas)) { marcadas = []; }
      checks = ACCIONES.map(function (a) {
        return '<label class="check"><input type="checkbox" data-accion="' + a[0] + '"' + (marcadas.indexOf(a[0]) >= 0 ? ' checked' : '') +
          '><span>' + escapar(a[1]) + '</span></label>';
      }).join('');
      break;
    case 'texto':
      return textoAreaHTML('Texto de la nota', w, 'Escribe aquí…');
    case 'recordatorios':
      return textoAreaHTML('Un recordatorio por línea (en el iPad se tocan para marcarlos)', w, 'Comprar café\nRevisar pedidos');
    case 'escena':
      return '<p class="escena-linea">Cada cuadro de la escena se puede mover y redimensionar:</p>' +
        '<div class="escena-botones"><button type="button" class="btn principal" data-escena-editar>Editar cajas de la escena</button>' +
        '<button type="button" class="btn" data-escena-restablecer>Restablecer escena</button></div>';
    default:
      return '';
  }
  return '<div class="checks">' + checks + '</div>';
}

function pintarAgregar() {
  var cont = $('agregar');
  cont.innerHTML = TIPOS.map(function (t) {
    return '<button type="button" class="btn btn-agregar" data-agregar="' + t[0] + '">+ ' + escapar(t[1]) + '</button>';
  }).join('');
  Array.prototype.forEach.call(cont.querySelectorAll('[data-agregar]'), function (b) {
    b.addEventListener('click', function () { agregarWidget(b.getAttribute('data-agregar')); });
  });
}

function pintarWidgets() {
  var cont = $('widgets');
  cont.innerHTML = '';
  cfg.widgets.forEach(function (w, i) {
    try {
      pintarTarjetaWidget(cont, w, i);
    } catch (e) {
      var roto = document.createElement('div');
      roto.className = 'tarjeta-widget rota';
      roto.id = 'widget-' + i;
      roto.textContent = 'Un widget (' + ((w && w.tipo) || '?') + ') no se pudo mostrar: ' + (e && e.message ? e.message : String(e));
      cont.appendChild(roto);
    }
  });
}

function pintarTarjetaWidget(cont, w, indice) {
  var el = document.createElement('div');
  el.className = 'tarjeta-widget';
  el.id = 'widget-' + indice;
  el.innerHTML =
    '<div class="cabeza-widget"><span class="tipo-widget">' + escapar(etiquetaTipo(w.tipo)) + '</span>' +
    '<input type="text" class="nombre-widget" data-nombre placeholder="Nombre" value="' + escapar(w.nombre) + '">' +
    '<button type="button" class="btn btn-chico" data-duplicar>Duplicar</button>' +
    '<button type="button" class="btn btn-chico peligro" data-eliminar>Eliminar</button></div>' +
    '<div class="checks"><label class="check"><input type="checkbox" data-visible' + (w.visible ? ' checked' : '') +
    '><span>Visible en el panel</span></label></div>' +
    '<div class="pasos">' + pasoHTML('Posición X', 'x', w.x) + pasoHTML('Posición Y', 'y', w.y) +
    pasoHTML('Ancho', 'w', w.w) + pasoHTML('Alto', 'h', w.h) + '</div>' +
    formaEstiloHTML(w) + opcionesHTML(w);
  conectarTarjeta(el, w, indice);
  cont.appendChild(el);
}

function opcionesDe(w) {
  if (!w.opciones || typeof w.opciones !== 'object' || Array.isArray(w.opciones)) { w.opciones = {}; }
  return w.opciones;
}

function cada(el, selector, fn) {
  Array.prototype.forEach.call(el.querySelectorAll(selector), fn);
}

function conectarTarjeta(el, w, indice) {
  el.querySelector('[data-nombre]').addEventListener('input', function (ev) {
    w.nombre = ev.target.value;
    pintarMinimapa();
    cambiado();
  });
  el.querySelector('[data-visible]').addEventListener('change', function (ev) { cambiarVisible(indice, ev.target.checked); });
  el.querySelector('[data-duplicar]').addEventListener('click', function () { duplicarWidget(indice); });
  el.querySelector('[data-eliminar]').addEventListener('click', function () { eliminarWidget(indice); });
  cada(el, '[data-paso]', function (b) {
    b.addEventListener('click', function () { pasoWidget(indice, b.getAttribute('data-paso'), Number(b.getAttribute('data-delta'))); });
  });
  cada(el, 'input[type="checkbox"][data-op]', function (c) {
    c.addEventListener('change', function () {
      opcionesDe(w)[c.getAttribute('data-op')] = c.checked;
      cambiado();
    });
  });
  cada(el, 'select[data-op]', function (s) {
    s.addEventListener('change', function () {
      var o = opcionesDe(w);
      var clave = s.getAttribute('data-op');
      // Otra escena tiene otras cajas: lo movido, quitado o agregado de la anterior ya no sirve.
      if (w.tipo === 'escena' && clave === 'estilo' && o.estilo !== s.value) {
        o.cajas = {};
        o.ocultas = [];
        o.extras = [];
      }
      o[clave] = s.value;
      cambiado();
    });
  });
  cada(el, '[data-directo]', function (c) {
    c.addEventListener(c.tagName === 'SELECT' || c.type === 'color' ? 'change' : 'input', function () {
      w[c.getAttribute('data-directo')] = c.value;
      cambiado();
    });
  });
  cada(el, '[data-buscar]', function (c) {
    c.addEventListener('input', function () {
      w.buscar = partirBuscar(c.value);
      cambiado();
    });
  });
  cada(el, '[data-accion]', function (c) {
    c.addEventListener('change', function () {
      var marcadas = [];
      cada(el, '[data-accion]', function (x) { if (x.checked) { marcadas.push(x.getAttribute('data-accion')); } });
      opcionesDe(w).acciones = accionesEnOrden(marcadas);
      cambiado();
    });
  });
  cada(el, '[data-texto]', function (c) {
    c.addEventListener('input', function () {
      opcionesDe(w).texto = c.value;
      cambiado();
    });
  });
  cada(el, '[data-escena-editar]', function (b) {
    b.addEventListener('click', function () { abrirEditorEscena(w); });
  });
  cada(el, '[data-escena-restablecer]', function (b) {
    b.addEventListener('click', function () { restablecerEscena(w); });
  });
}

/* La escena vuelve a su diseño: sin cajas movidas, quitadas ni añadidas. */
function restablecerEscena(w) {
  var o = opcionesDe(w);
  o.cajas = {};
  o.ocultas = [];
  o.extras = [];
  cambiado();
  toast('Escena restablecida: pulsa Guardar cambios para verlo en el iPad.');
}

/* Encender un cuadro lo deja donde está y aparta a los demás; si no caben, vuelve a quedar oculto. */
function cambiarVisible(indice, visible) {
  var w = cfg.widgets[indice];
  var foto = fotoPosiciones(cfg);
  w.visible = visible;
  redibujando(function () {
    if (visible) {
      if (!repararOVolver(indice, foto, cfg)) {
        toast('No hay espacio libre para mostrarlo: achica otro cuadro primero.');
      }
      pintarWidgets();
    }
    pintarMinimapa();
  });
  cambiado();
}

function visibles() {
  return cfg.widgets.filter(function (w) { return w.visible; });
}

function agregarWidget(tipo) {
  var w = nuevoWidget(tipo, cfg.widgets);
  var h = buscarHueco(w.w, w.h, visibles(), 0, 0, tamRejilla(cfg));
  if (h) {
    w.x = h.x;
    w.y = h.y;
  } else {
    w.visible = false;
  }
  cfg.widgets.push(w);
  redibujando(function () {
    pintarWidgets();
    pintarMinimapa();
  });
  cambiado();
  // La tarjeta nueva, visible u oculta, toma el foco para escribirle el nombre.
  var t = $('widget-' + (cfg.widgets.length - 1));
  if (t) {
    enfocar(nombreTarjeta(cfg.widgets.length - 1));
    t.scrollIntoView({ block: 'center' });
  }
  toast(h ? 'Widget agregado en el primer espacio libre: arrástralo a su sitio'
    : 'Widget agregado oculto: no hay espacio libre, achica otro cuadro y actívalo');
}

function duplicarWidget(indice) {
  var w = cfg.widgets[indice];
  var c = copiaWidget(w, cfg.widgets);
  var h = buscarHueco(c.w, c.h, visibles(), w.x + 1, w.y + 1, tamRejilla(cfg));
  if (h) {
    c.x = h.x;
    c.y = h.y;
  } else {
    c.visible = false;
    toast('La copia quedó oculta porque no hay espacio libre.');
  }
  cfg.widgets.splice(indice + 1, 0, c);
  redibujando(function () {
    pintarWidgets();
    pintarMinimapa();
  });
  cambiado();
}

function eliminarWidget(indice) {
  var w = cfg.widgets[indice];
  if (!window.confirm('¿Eliminar «' + (w.nombre || etiquetaTipo(w.tipo)) + '»?')) { return; }
  cfg.widgets.splice(indice, 1);
  // El foco pasa al nombre de la tarjeta que ocupa su lugar, o de la de antes si era la última.
  redibujando(function () {
    pintarWidgets();
    pintarMinimapa();
  }, function () {
    return nombreTarjeta(indice) || nombreTarjeta(indice - 1) || document.querySelector('#agregar button');
  });
  cambiado();
}
