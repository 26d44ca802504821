// Editor de escenas: un diálogo modal con la vista de escena del panel en un marco; cajas que se mueven, cambian de tamaño, se quitan y se añaden con mouse, dedo o teclado.

var editor = null;

function abrirEditorEscena(w) {
  if (editor) { cerrarEditor(); }
  editor = estadoEditor(w, cfg.orientacion);
  editor.w = w;
  editor.listo = false;
  editor.cargas = 0;
  editor.origen = document.activeElement;
  var capa = document.createElement('div');
  capa.className = 'editor-escena';
  capa.id = 'editor-escena';
  capa.setAttribute('role', 'dialog');
  capa.setAttribute('aria-modal', 'true');
  capa.setAttribute('aria-labelledby', 'ed-titulo');
  capa.innerHTML =
    '<div class="editor-barra">' +
    '<h2 class="editor-titulo" id="ed-titulo" tabindex="-1">Editar cajas de la escena</h2>' +
    '<span class="editor-pista" id="ed-pista">Arrastra para mover · círculo amarillo para el tamaño · × roja para eliminar. ' +
    'Con el teclado: flechas para mover la caja, Mayúsculas y flechas para su tamaño, Suprimir para quitarla, Esc para cancelar.</span>' +
    '<button type="button" class="btn btn-chico" id="ed-orientacion">Ver en vertical</button>' +
    '<select id="ed-tipo" aria-label="Tipo de caja">' + opcionesLista(tiposCaja(), tiposCaja()[0][0]) + '</select>' +
    '<button type="button" class="btn btn-chico principal" id="ed-agregar">+ Agregar caja</button></div>' +
    '<div class="editor-ocultas" id="ed-ocultas"></div>' +
    '<iframe class="editor-marco" id="ed-marco" title="Vista de la escena"></iframe>' +
    '<div class="editor-pie">' +
    '<button type="button" class="btn" id="ed-restablecer">Restablecer escena</button>' +
    '<button type="button" class="btn" id="ed-cancelar">Cancelar</button>' +
    '<button type="button" class="btn principal" id="ed-guardar">Guardar cajas</button></div>' +
    '<p id="ed-aviso" class="solo-lector" aria-live="polite"></p>';
  document.body.appendChild(capa);
  document.body.classList.add('con-editor');
  // Lo de detrás no existe para el lector de pantalla ni para el tabulador mientras el diálogo está abierto.
  ['.columna', '#barra-guardar'].forEach(function (sel) { document.querySelector(sel).setAttribute('aria-hidden', 'true'); });
  capa.addEventListener('keydown', teclaEditor);
  document.addEventListener('focusin', focoEnEditor);
  $('ed-orientacion').addEventListener('click', function () {
    cosechar();
    editor.vertical = !editor.vertical;
    cargarMarco();
  });
  $('ed-agregar').addEventListener('click', agregarCaja);
  $('ed-guardar').addEventListener('click', guardarCajas);
  $('ed-restablecer').addEventListener('click', restablecerEscenaEditor);
  $('ed-cancelar').addEventListener('click', cerrarEditor);
  // Un arrastre que sale del marco termina igual al soltar fuera.
  document.addEventListener('mouseup', soltarCaja);
  pintarOcultas();
  cargarMarco();
  $('ed-titulo').focus();
}

/* Al cerrar, el foco vuelve al botón "Editar cajas de la escena" del cuadro. */
function cerrarEditor() {
  var capa = $('editor-escena');
  var origen = editor && editor.origen;
  var indice = editor ? cfg.widgets.indexOf(editor.w) : -1;
  if (capa) { capa.parentNode.removeChild(capa); }
  document.body.classList.remove('con-editor');
  ['.columna', '#barra-guardar'].forEach(function (sel) { document.querySelector(sel).removeAttribute('aria-hidden'); });
  document.removeEventListener('mouseup', soltarCaja);
  document.removeEventListener('focusin', focoEnEditor);
  editor = null;
  if (!origen || !document.body.contains(origen)) {
    var t = $('widget-' + indice);
    origen = t && t.querySelector('[data-escena-editar]');
  }
  enfocar(origen);
}

/* Esc cancela; el tabulador da la vuelta dentro del diálogo. */
function teclaEditor(ev) {
  if (ev.keyCode === 27) {
    ev.preventDefault();
    cerrarEditor();
    return;
  }
  if (ev.keyCode !== 9) { return; }
  var lista = $('editor-escena').querySelectorAll(ENFOCABLES + ', iframe');
  var primero = lista[0], ultimo = lista[lista.length - 1];
  if (ev.shiftKey && (document.activeElement === primero || document.activeElement === $('ed-titulo'))) {
    ev.preventDefault();
    ultimo.focus();
  } else if (!ev.shiftKey && document.activeElement === ultimo) {
    ev.preventDefault();
    primero.focus();
  }
}

function focoEnEditor(ev) {
  var capa = $('editor-escena');
  if (capa && !capa.contains(ev.target)) { $('ed-titulo').focus(); }
}

function avisarEditor(t) {
  var a = $('ed-aviso');
  if (a) { a.textContent = t; }
}

function cargarMarco() {
  var m = $('ed-marco');
  // Hasta que cargue el documento nuevo no hay nada que cosechar: el viejo ya se cosechó.
  editor.listo = false;
  editor.arrastre = null;
  if (editor.vertical) { m.classList.add('vertical'); } else { m.classList.remove('vertical'); }
  $('ed-orientacion').textContent = editor.vertical ? 'Ver en horizontal' : 'Ver en vertical';
  var carga = ++editor.cargas;
  m.onload = function () { prepararMarco(m, carga); };
  m.src = direccionMarco(editor);
}

function hijosCaja(escena) {
  return Array.prototype.filter.call(escena.children, function (c) {
    return c.tagName === 'DIV' && c.hasAttribute('data-caja');
  });
}

function esMarca(n) {
  return n.nodeType === 1 && (n.classList.contains('caja-eliminar') || n.classList.contains('caja-tirador'));
}

/* El texto de una caja sin sus marcas; cada trozo separado por un blanco, no pegado al siguiente. */
function textoCaja(c) {
  var partes = [];
  (function recorrer(n) {
    for (var h = n.firstChild; h; h = h.nextSibling) {
      if (h.nodeType === 3) { partes.push(h.nodeValue); } else if (!esMarca(h)) { recorrer(h); }
    }
  })(c);
  return partes.join(' ');
}

/* La vista de escena se dibuja cuando el programa le contesta, algo después de cargar: hasta entonces se espera. */
function prepararMarco(m, carga) {
  if (!editor || m !== $('ed-marco') || carga !== editor.cargas || editor.listo) { return; }
  var doc, escena;
  try {
    doc = m.contentDocument;
    escena = doc && doc.querySelector('.escena');
  } catch (e) {
    return;
  }
  if (!escena) {
    setTimeout(function () { prepararMarco(m, carga); }, 50);
    return;
  }
  try {
    editor.doc = doc;
    editor.ventana = m.contentWindow;
    editor.escena = escena;
    editor.verticalMarco = editor.vertical;
    // En el editor los botones de la escena no mandan nada al PC: pulsarlos es empezar a moverlos.
    ['click', 'change', 'input'].forEach(function (tipo) {
      doc.addEventListener(tipo, function (ev) {
        ev.stopPropagation();
        if (ev.type === 'click') { ev.preventDefault(); }
      }, true);
    });
    doc.addEventListener('mousemove', function (ev) {
      if (editor && editor.arrastre) { moverCaja(ev, ev.clientX, ev.clientY); }
    });
    doc.addEventListener('mouseup', soltarCaja);
    doc.addEventListener('touchmove', function (ev) {
      if (editor && editor.arrastre && ev.touches.length) { moverCaja(ev, ev.touches[0].clientX, ev.touches[0].clientY); }
    }, { passive: false });
    doc.addEventListener('touchend', soltarCaja);
    doc.addEventListener('touchcancel', soltarCaja);
    doc.addEventListener('keydown', function (ev) {
      if (ev.keyCode === 27 && editor) {
        ev.preventDefault();
        cerrarEditor();
      }
    });
    // Dentro de una caja nada recibe el foco: el tabulador va de caja en caja.
    Array.prototype.forEach.call(escena.querySelectorAll(ENFOCABLES), function (el) { el.setAttribute('tabindex', '-1'); });
    hijosCaja(escena).forEach(function (c) {
      var n = Number(c.getAttribute('data-caja'));
      if (!c.hasAttribute('data-extra')) { editor.etiquetas[String(n)] = etiquetaCaja(textoCaja(c), n); }
      c.tabIndex = 0;
      // Un grupo y no un botón: dentro quedan los botones de la escena, que un botón no puede contener.
      c.setAttribute('role', 'group');
      c.setAttribute('aria-roledescription', 'caja');
      nombrarCaja(c);
      c.addEventListener('keydown', function (ev) { teclaCaja(ev, c); });
      c.addEventListener('mousedown', function (ev) {
        if (ev.button === 0) { pulsarCaja(ev, c, ev); }
      });
      c.addEventListener('touchstart', function (ev) {
        if (ev.touches.length) { pulsarCaja(ev, c, ev.touches[0]); }
      }, { passive: false });
    });
    editor.listo = true;
  } catch (e) {
    // Un marco que no se deja leer se queda como está, sin cosecha.
  } finally {
    pintarOcultas();
  }
}

function dentroDe(el, clase, caja) {
  for (var n = el; n && n !== caja; n = n.parentNode) {
    if (n.classList && n.classList.contains(clase)) { return true; }
  }
  return false;
}

function pulsarCaja(ev, c, punto) {
  if (!editor || !editor.listo || editor.arrastre) { return; }
  ev.preventDefault();
  var extra = c.getAttribute('data-extra');
  if (dentroDe(ev.target, 'caja-eliminar', c)) {
    quitarCaja(editor, Number(c.getAttribute('data-caja')), extra);
    c.style.display = 'none';
    pintarOcultas();
    return;
  }
  var r = editor.escena.getBoundingClientRect();
  var g = lugarEnEscena(c);
  editor.arrastre = {
    caja: c, x0: punto.clientX, y0: punto.clientY, ancho: r.width, alto: r.height,
    redimensionar: dentroDe(ev.target, 'caja-tirador', c),
    inicio: { l: g[0], t: g[1], w: g[2], h: g[3] }
  };
}

/* Lugar de una caja en % de la escena tal como se ve. Lo medido sale de offset* por el zoom de la caja: WebKit da
   el rectángulo de una caja con zoom en su propia escala, y offset* están en esa escala en los dos motores. */
function lugarEnEscena(c) {
  var esc = editor.escena;
  var z = parseFloat(c.style.zoom) || 1;
  var an = esc.clientWidth || 1, al = esc.clientHeight || 1;
  return lugarCaja(c.style, [c.offsetLeft * z * 100 / an, c.offsetTop * z * 100 / al, c.offsetWidth * z * 100 / an, c.offsetHeight * z * 100 / al]);
}

function moverCaja(ev, x, y) {
  var a = editor.arrastre;
  if (!a.ancho || !a.alto) { return; }
  ponerLugarCaja(a.caja, arrastreCaja(a.inicio, (x - a.x0) * 100 / a.ancho, (y - a.y0) * 100 / a.alto, a.redimensionar), a.redimensionar);
  ev.preventDefault();
}

function ponerLugarCaja(c, g, redimensionar) {
  var s = c.style;
  s.left = g.l + '%';
  s.top = g.t + '%';
  s.width = g.w + '%';
  s.height = g.h + '%';
  s.right = 'auto';
  s.bottom = 'auto';
  s.marginLeft = '0';
  c.setAttribute('data-movida', '1');
  // Con otro tamaño el contenido se vuelve a ajustar desde su letra normal.
  if (redimensionar) { s.zoom = ''; }
  if (typeof editor.ventana.ajustarCajones === 'function') { editor.ventana.ajustarCajones(); }
}

function nombreCaja(c) {
  var id = c.getAttribute('data-extra');
  for (var i = 0; id !== null && i < editor.extras.length; i++) {
    if (editor.extras[i] && editor.extras[i].id === id) { return editor.extras[i].nombre || etiquetaTipo(editor.extras[i].tipo) || 'Caja'; }
  }
  var n = Number(c.getAttribute('data-caja'));
  return editor.etiquetas[String(n)] || 'Caja ' + (n + 1);
}

/* El nombre de la caja y su lugar, para el lector de pantalla. */
function nombrarCaja(c) {
  var g = lugarEnEscena(c);
  var t = nombreCaja(c) + ': ' + describirCaja(g);
  c.setAttribute('aria-label', t);
  return t;
}

/* Las mismas flechas que en la vista previa, con pasos de un 1 % de la escena; Suprimir o retroceso la quitan. */
function teclaCaja(ev, c) {
  if (!editor || !editor.listo || ev.altKey || ev.ctrlKey || ev.metaKey) { return; }
  if (ev.keyCode === 46 || ev.keyCode === 8) {
    ev.preventDefault();
    quitarCajaConTeclado(c);
    return;
  }
  var d = direccionTecla(ev.key, ev.keyCode);
  if (!d) { return; }
  ev.preventDefault();
  var g = lugarEnEscena(c);
  ponerLugarCaja(c, arrastreCaja({ l: g[0], t: g[1], w: g[2], h: g[3] }, d[0], d[1], ev.shiftKey), ev.shiftKey);
  if (ev.shiftKey && typeof editor.ventana.dibujarGraficas === 'function') { editor.ventana.dibujarGraficas(); }
  avisarEditor(nombrarCaja(c));
}

/* La caja se va como con su ×, y el foco pasa a la caja siguiente que se vea o, si no hay, a "Agregar caja". */
function quitarCajaConTeclado(c) {
  var cajas = hijosCaja(editor.escena).filter(function (x) { return x.style.display !== 'none'; });
  var i = cajas.indexOf(c);
  var siguiente = cajas[i + 1] || cajas[i - 1];
  quitarCaja(editor, Number(c.getAttribute('data-caja')), c.getAttribute('data-extra'));
  c.style.display = 'none';
  pintarOcultas();
  avisarEditor('Caja quitada: ' + nombreCaja(c) + '. Se puede recuperar con los botones de arriba.');
  enfocar(siguiente || $('ed-agregar'));
}

function soltarCaja() {
  if (!editor || !editor.arrastre) { return; }
  var redimensionada = editor.arrastre.redimensionar;
  editor.arrastre = null;
  // Las gráficas se dibujan al tamaño de su caja.
  if (redimensionada && typeof editor.ventana.dibujarGraficas === 'function') { editor.ventana.dibujarGraficas(); }
}

/* Guarda en la copia del editor el lugar de cada caja movida desde que cargó el marco. */
function cosechar() {
  if (!editor || !editor.listo) { return; }
  try {
    hijosCaja(editor.escena).forEach(function (c) {
      if (c.getAttribute('data-movida') !== '1') { return; }
      guardarCosecha(editor, Number(c.getAttribute('data-caja')), c.getAttribute('data-extra'), lugarEnEscena(c).map(pct), editor.verticalMarco);
    });
  } catch (e) {
    // Lo que no se pudo leer se queda con lo guardado.
  }
}

function pintarOcultas() {
  var cont = $('ed-ocultas');
  var lista = recuperables(editor);
  if (!lista.length) {
    cont.innerHTML = '';
    return;
  }
  cont.innerHTML = '<span class="editor-ocultas-titulo">Cajas eliminadas:</span>' + lista.map(function (r, i) {
    return '<button type="button" class="btn btn-chico" data-recuperar="' + i + '">' + escapar(r.texto) + '</button>';
  }).join('');
  Array.prototype.forEach.call(cont.querySelectorAll('[data-recuperar]'), function (b) {
    b.addEventListener('click', function () {
      recuperarCaja(editor, lista[Number(b.getAttribute('data-recuperar'))]);
      cosechar();
      pintarOcultas();
      cargarMarco();
    });
  });
}

function agregarCaja() {
  cosechar();
  editor.extras.push(nuevaCaja($('ed-tipo').value, editor.extras));
  pintarOcultas();
  cargarMarco();
  toast('Caja agregada al centro: arrástrala a su sitio.');
}

function guardarCajas() {
  cosechar();
  var o = opcionesDe(editor.w);
  o.cajas = editor.cajas;
  o.ocultas = editor.ocultas;
  o.extras = editor.extras;
  cambiado();
  cerrarEditor();
  toast('Cajas guardadas: pulsa Guardar cambios para verlo en el iPad.');
}

function restablecerEscenaEditor() {
  restablecerEscena(editor.w);
  cerrarEditor();
}
