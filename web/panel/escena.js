// Maquinaria de las escenas: marcado de la escena, cajas añadidas, disposición guardada y marcas de la vista de escena.
var ESCENAS = {
  gaming: htmlEscenaGaming, hud: htmlEscenaHud, claro: htmlEscenaClaro, azul: htmlEscenaAzul, verde: htmlEscenaVerde,
  violeta: htmlEscenaVioleta, naranja: htmlEscenaNaranja, casa: htmlEscenaCasa, cristal: htmlEscenaCristal
};

function leerVistaEscena() {
  return parametrosVista(window.location.search);
}

/* Lugar de una caja en porcentaje de la escena; "der" la ancla al borde derecho. */
function lugar(l, t, w, h, der) {
  return (der ? 'right:' : 'left:') + l + '%;top:' + t + '%;width:' + w + '%;height:' + h + '%';
}

/* El contenedor de una escena con sus cajas, en el orden fijo de su tabla. */
function contenedorEscena(estilo, clase, cajas) {
  return '<div class="escena ' + clase + '" data-escena="' + estilo + '">' + cajas.join('') + '</div>';
}

function htmlEscena(w) {
  var estilo = estiloEscena(opcion(w, 'estilo', 'gaming'));
  var s = ESCENAS[estilo]();
  var fin = s.lastIndexOf('</div>');
  return s.slice(0, fin) + htmlExtrasEscena(w, estilo) + s.slice(fin);
}

function htmlContenidoExtra(r) {
  if (r.tipo === 'acceso') {
    return '<div class="esc-extra-acceso"><span class="esc-extra-icono" style="background:' + esc(r.color) + '">' + esc(r.icono) + '</span>' +
      '<span class="esc-extra-nombre">' + esc(r.nombre) + '</span></div>';
  }
  // Una escena dentro de otra no se dibuja: solo su nombre.
  if (r.tipo === 'escena') { return etiqueta(r.nombre || r.tipo); }
  return htmlWidget(r);
}

function htmlExtrasEscena(w, estilo) {
  var lista = opcion(w, 'extras', []);
  if (!Array.isArray(lista)) { return ''; }
  var s = '';
  lista.forEach(function (e) {
    if (!e || typeof e !== 'object') { return; }
    var quitada = e.visible === false;
    if (quitada && !VISTA_ESCENA) { return; }
    var r = registroExtra(e);
    var id = esc(r.id);
    var g = geometriaExtra(e);
    s += '<div class="esc-extra esc-extra-' + esc(estilo) + (estilo === 'gaming' ? ' esc-octogono' : '') + '" data-extra="' + id + '"' +
      (r.tipo === 'acceso' ? ' data-extra-acceso="' + id + '"' : '') +
      ' style="' + lugar(g[0], g[1], g[2], g[3]) + (quitada ? ';display:none' : '') + '">' + htmlContenidoExtra(r) + '</div>';
  });
  return s;
}

/* Rectángulo de cada caja en porcentaje de la escena, medido antes de tocar nada. */
function medirCajas(cont, cajas) {
  var r = cont.getBoundingClientRect();
  return cajas.map(function (c) {
    var b = c.getBoundingClientRect();
    if (r.width > 0 && r.height > 0 && (b.width > 0 || b.height > 0)) {
      return [(b.left - r.left) * 100 / r.width, (b.top - r.top) * 100 / r.height, b.width * 100 / r.width, b.height * 100 / r.height];
    }
    var st = c.style, v = [st.left, st.top, st.width, st.height];
    if (v.every(function (x) { return /^-?[0-9.]+%$/.test(x); })) { return v.map(parseFloat); }
    return null;
  });
}

function ponerLugar(c, g) {
  c.style.left = g[0] + '%';
  c.style.top = g[1] + '%';
  c.style.width = g[2] + '%';
  c.style.height = g[3] + '%';
  c.style.right = 'auto';
  c.style.bottom = 'auto';
  c.style.marginLeft = '0';
}

function decorarCaja(c) {
  c.classList.add('caja-editable');
  var x = document.createElement('span');
  x.className = 'caja-eliminar';
  x.textContent = '×';
  var t = document.createElement('span');
  t.className = 'caja-tirador';
  c.appendChild(x);
  c.appendChild(t);
}

function aplicarCajasEscena(el, w, vertical) {
  var cont = el.querySelector('.escena');
  if (!cont) { return; }
  var cajas = Array.prototype.slice.call(cont.children);
  var guardadas = opcion(w, 'cajas', null);
  var ocultas = opcion(w, 'ocultas', []);
  // La medida solo sirve para trasponer: en horizontal se ahorra una maquetación a mitad del render.
  var bases = vertical ? medirCajas(cont, cajas) : [];
  cajas.forEach(function (c, i) {
    c.setAttribute('data-caja', String(i));
    var g = geometriaGuardada(guardadas, i);
    var base = g || bases[i];
    if (vertical && base) {
      ponerLugar(c, transponer(base));
    } else if (g) {
      ponerLugar(c, g);
    }
    if (!c.hasAttribute('data-extra') && estaOculta(ocultas, i)) { c.style.display = 'none'; }
    if (VISTA_ESCENA) { decorarCaja(c); }
  });
}
