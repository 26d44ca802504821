// Ajuste por zoom: cada widget o caja de escena toma el mayor zoom (hasta 1) en el que su contenido cabe.
/* Cada ajuste parte de zoom 1, así que las pasadas tienen que bastar para llegar: en WebKit lo que va en vmin no
   encoge con el zoom y el contenido no baja en proporción, y tres pasadas podían dejar algo cortado. */
var PASADAS_AJUSTE = 6;

function objetivosAjuste() {
  var res = [];
  var marcos = document.querySelectorAll('#rejilla > .widget');
  for (var i = 0; i < marcos.length; i++) {
    var escena = marcos[i].querySelector('.escena');
    if (escena) {
      for (var j = 0; j < escena.children.length; j++) { res.push(escena.children[j]); }
    } else {
      res.push(marcos[i]);
    }
  }
  return res;
}

/* Un paso del ajuste de un elemento a con sus medidas [visible alto, visible ancho, contenido alto, contenido ancho].
   Devuelve el zoom nuevo, o 0 cuando ya cabe (2 px de tolerancia). Si el paso anterior encogió el contenido menos
   que el zoom (en WebKit lo que va en vmin no encoge), se sigue la recta de los dos últimos pasos hasta donde
   cabría, para llegar en pocas pasadas. */
function pasoAjuste(a, m) {
  var abajo = m[2] - m[0], lado = m[3] - m[1];
  if (abajo <= 2 && lado <= 2) { return 0; }
  var factor = 1;
  if (abajo > 0 && m[2] > 0) { factor = Math.min(factor, m[0] / m[2]); }
  if (lado > 0 && m[3] > 0) { factor = Math.min(factor, m[1] / m[3]); }
  var z = a.zoom * factor * 0.99;
  var sobra = 1 / factor - 1;
  if (a.antes && a.antes.sobra > sobra && a.antes.zoom > a.zoom) {
    var recta = a.zoom - sobra * (a.antes.zoom - a.zoom) / (a.antes.sobra - sobra);
    z = Math.min(z, recta * 0.99);
  }
  a.antes = { zoom: a.zoom, sobra: sobra };
  return Math.max(0.32, z);
}

function zoomDe(el) {
  return parseFloat(el.style.zoom) || 1;
}

function ponerZoom(el, zoom) {
  el.style.zoom = String(zoom);
  if (el.geometria) { ponerGeometria(el, zoom); }
  if (el.altoFijo) {
    el.style.height = (el.altoFijo / zoom) + 'px';
    el.style.marginBottom = (12 / zoom) + 'px';
  }
}

/* Cada ajuste parte del tamaño natural (zoom 1): el resultado depende solo del contenido de ahora, así que un
   widget que encogió con valores largos vuelve a crecer cuando se acortan, y nada se arrastra de un ajuste a otro.
   Hasta PASADAS_AJUSTE pasadas; en cada una se mide todo antes de escribir nada, así cuesta una sola maquetación por
   pasada y no una por caja (una escena tiene hasta 21). Los lienzos se dimensionan antes de medir (su alto
   sale del de su caja, y uno hecho para otro zoom haría creer que el contenido no cabe) y se dibujan al final. */
function ajustarCajones() {
  // Las marcas de la vista de escena sobresalen de su caja a propósito: no cuentan como contenido.
  var rejilla = $('rejilla');
  if (VISTA_ESCENA) { rejilla.classList.add('midiendo'); }
  var objetivos = objetivosAjuste();
  objetivos.forEach(function (el) {
    if (zoomDe(el) !== 1) { ponerZoom(el, 1); }
    if (el.classList.contains('partir')) { el.classList.remove('partir'); }
  });
  dimensionarGraficas();
  var activos = objetivos.filter(function (el) {
    return el.offsetWidth && el.offsetHeight && window.getComputedStyle(el).display !== 'none';
  }).map(function (el) { return { el: el, zoom: 1 }; });
  for (var paso = 0; paso < PASADAS_AJUSTE && activos.length; paso++) {
    // El alto de un lienzo sigue al de su caja, que con otro zoom cambia: se rehace antes de volver a medir.
    if (paso > 0) { dimensionarGraficas(); }
    var medidas = activos.map(function (a) { return [a.el.clientHeight, a.el.clientWidth, a.el.scrollHeight, a.el.scrollWidth]; });
    var siguen = [];
    activos.forEach(function (a, i) {
      var z = pasoAjuste(a, medidas[i]);
      if (!z) { return; }
      a.zoom = z;
      ponerZoom(a.el, z);
      if (z > 0.321) { siguen.push(a); }
    });
    activos = siguen;
  }
  // En el zoom más chico una palabra aún puede ser más ancha que su caja (una cabecera en vertical): solo entonces se parte.
  objetivos.filter(function (el) {
    return zoomDe(el) <= 0.321 && el.scrollWidth - el.clientWidth > 2;
  }).forEach(function (el) { el.classList.add('partir'); });
  if (VISTA_ESCENA) { rejilla.classList.remove('midiendo'); }
  firmaAjuste = firmaTextos();
  dibujarGraficas();
}

/* El largo de cada texto que cambia con el estado: si ninguno cambió, el contenido no pide más ni menos sitio. */
var firmaAjuste = null;

function firmaTextos() {
  var l = document.querySelectorAll('#rejilla [data-valor], #rejilla [data-sub], #rejilla [data-uptime], #rejilla .vol-valor');
  var s = '';
  for (var i = 0; i < l.length; i++) { s += l[i].textContent.length + ','; }
  return s;
}

/* Tras cada estado (cada 3 s, durante semanas): con los textos del mismo largo vale el ajuste de antes. Las gráficas
   se dibujan con las medidas de entonces, y si algo quedó cortado se mira tras el cuadro siguiente, cuando el
   navegador ya maquetó por su cuenta: leer medidas no le obliga a maquetar otra vez. Un texto más corto o más largo
   rehace el ajuste entero. */
function ajustarTrasEstado() {
  if (firmaTextos() !== firmaAjuste) {
    ajustarCajones();
    return;
  }
  redibujarGraficas();
  trasCuadro(comprobarCortes);
}

var cortesPendientes = false;

function trasCuadro(fn) {
  if (cortesPendientes) { return; }
  cortesPendientes = true;
  var correr = function () {
    cortesPendientes = false;
    fn();
  };
  if (window.requestAnimationFrame) {
    window.requestAnimationFrame(function () { setTimeout(correr, 0); });
  } else {
    setTimeout(correr, 50);
  }
}

function comprobarCortes() {
  var cortado = objetivosAjuste().some(function (el) {
    return zoomDe(el) > 0.321 && (el.scrollHeight - el.clientHeight > 2 || el.scrollWidth - el.clientWidth > 2);
  });
  if (cortado) { ajustarCajones(); }
}

window.ajustarCajones = ajustarCajones;
