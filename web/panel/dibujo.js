// Piezas de dibujo en SVG que comparten widgets y escenas: anillos, segmentos, aguja y esfera.
var contadorIds = 0;

function htmlAnillo(metrica, color, clase) {
  return '<div class="anillo' + (clase ? ' ' + clase : '') + '"><svg viewBox="0 0 104 104" preserveAspectRatio="xMidYMid meet">' +
    '<circle cx="52" cy="52" r="42" fill="none" stroke="rgba(128,140,160,.30)" stroke-width="11"></circle>' +
    '<circle class="anillo-valor" data-anillo="' + esc(metrica) + '" cx="52" cy="52" r="42" fill="none" stroke-width="11" stroke-linecap="round"' +
    ' stroke-dasharray="264" transform="rotate(-90 52 52)" style="stroke:' + esc(color || 'var(--acento)') + ';stroke-dashoffset:264"></circle>' +
    '</svg><div class="anillo-texto" data-valor="' + esc(metrica) + '">--</div></div>';
}

function htmlAnilloDegradado(metrica, idGrad, clase) {
  return '<div class="anillo' + (clase ? ' ' + clase : '') + '"><svg viewBox="0 0 104 104" preserveAspectRatio="xMidYMid meet">' +
    '<defs><linearGradient id="' + esc(idGrad) + '" gradientUnits="userSpaceOnUse" x1="10" y1="10" x2="94" y2="94">' +
    '<stop offset="0%" stop-color="#22c8f5"></stop><stop offset="45%" stop-color="#3ddc62"></stop>' +
    '<stop offset="75%" stop-color="#c6e02e"></stop><stop offset="100%" stop-color="#ffb02e"></stop></linearGradient></defs>' +
    '<circle cx="52" cy="52" r="42" fill="none" stroke="rgba(128,140,160,.30)" stroke-width="11"></circle>' +
    '<circle class="anillo-valor" data-anillo="' + esc(metrica) + '" cx="52" cy="52" r="42" fill="none" stroke-width="11" stroke-linecap="round"' +
    ' stroke-dasharray="264" transform="rotate(-90 52 52)" style="stroke:url(#' + esc(idGrad) + ');stroke-dashoffset:264"></circle>' +
    '</svg><div class="anillo-texto" data-valor="' + esc(metrica) + '">--</div></div>';
}

function htmlSegmentos(metrica, ancho) {
  var a = ancho || 210;
  var s = '<div class="segmentos-caja"><svg class="segmentos" viewBox="0 0 160 160" width="' + a + '" height="' + Math.round(a * 0.86) + '">';
  for (var i = 0; i < 28; i++) {
    var ang = (135 + 270 * i / 27) * Math.PI / 180;
    var c = Math.cos(ang), sn = Math.sin(ang);
    s += '<line data-seg="' + esc(metrica) + '" data-seg-i="' + i + '" x1="' + (80 + 56 * c).toFixed(2) + '" y1="' + (80 + 56 * sn).toFixed(2) +
      '" x2="' + (80 + 70 * c).toFixed(2) + '" y2="' + (80 + 70 * sn).toFixed(2) +
      '" stroke-width="6" stroke-linecap="round" style="stroke:rgba(140,150,170,.30)"></line>';
  }
  return s + '</svg><div class="seg-valor" data-valor="' + esc(metrica) + '">--</div></div>';
}

function htmlAguja(metrica) {
  contadorIds += 1;
  var id = 'aguja-grad-' + contadorIds;
  var arco = 'M18 108 A84 84 0 0 1 182 108';
  return '<div class="aguja-caja"><svg class="aguja" viewBox="0 0 200 120" width="230" height="140">' +
    '<defs><linearGradient id="' + id + '" x1="0" y1="0" x2="1" y2="0">' +
    '<stop offset="0%" stop-color="#1e9bff"></stop><stop offset="35%" stop-color="#2ee6a8"></stop>' +
    '<stop offset="65%" stop-color="#c6e02e"></stop><stop offset="100%" stop-color="#ff9f1c"></stop></linearGradient></defs>' +
    '<path d="' + arco + '" fill="none" stroke="rgba(128,140,160,.30)" stroke-width="15" stroke-linecap="round"></path>' +
    '<path d="' + arco + '" fill="none" stroke="url(#' + id + ')" stroke-width="15" stroke-linecap="round"></path>' +
    '<line data-aguja-medidor="' + esc(metrica) + '" x1="100" y1="108" x2="100" y2="42" stroke="#ff7a1a" stroke-width="5" stroke-linecap="round" transform="rotate(-90 100 108)"></line>' +
    '<circle cx="100" cy="108" r="11" fill="#ffffff"></circle>' +
    '</svg><div class="aguja-valor" data-valor="' + esc(metrica) + '">--</div></div>';
}

function htmlDialAnalogico() {
  var s = '<svg class="dial" viewBox="0 0 100 100">' +
    '<circle cx="50" cy="50" r="47" fill="none" style="stroke:var(--borde)" stroke-width="2"></circle>' +
    '<circle cx="50" cy="50" r="44" style="fill:var(--panel2)" fill-opacity="0.55"></circle>';
  for (var i = 0; i < 12; i++) {
    var ang = i * 30 * Math.PI / 180;
    var c = Math.sin(ang), sn = -Math.cos(ang);
    s += '<line x1="' + (50 + 40 * c).toFixed(2) + '" y1="' + (50 + 40 * sn).toFixed(2) + '" x2="' + (50 + 44 * c).toFixed(2) + '" y2="' + (50 + 44 * sn).toFixed(2) +
      '" style="stroke:var(--muted)" stroke-width="' + (i % 3 === 0 ? '2.4' : '1.2') + '" stroke-linecap="round"></line>';
  }
  s += '<line data-aguja-h x1="50" y1="50" x2="50" y2="27" style="stroke:var(--texto)" stroke-width="4.5" stroke-linecap="round"></line>' +
    '<line data-aguja-m x1="50" y1="50" x2="50" y2="16" style="stroke:var(--texto)" stroke-width="3" stroke-linecap="round"></line>' +
    '<line data-aguja-s x1="50" y1="56" x2="50" y2="13" style="stroke:var(--acento)" stroke-width="1.6" stroke-linecap="round"></line>' +
    '<circle cx="50" cy="50" r="3.4" style="fill:var(--acento)"></circle></svg>';
  return s;
}
