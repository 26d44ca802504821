// Escenas de neón: "gaming" (sala de control azul) y "hud" (visor violeta), con la barra de botones hexagonales que comparten.

/* Botones hexagonales: [glifo, "r" (acción rápida) o "m" (tecla multimedia), valor, nombre]. */
function htmlBarraHex(botones) {
  return botones.map(function (b) {
    return '<button type="button" class="esc-hex" ' + (b[1] === 'm' ? 'data-media' : 'data-rapida') + '="' + b[2] + '"' +
      (b[3] ? ' title="' + b[3] + '"' : '') + '><span>' + b[0] + '</span></button>';
  }).join('');
}

function tarjetaGaming(lugarCaja, icono, nombre, sub, valor) {
  return '<div class="esc-caja esc-octogono esc-tarjeta" style="' + lugarCaja + '">' +
    '<div class="esc-icono">' + icono + '</div>' +
    '<div class="esc-tarjeta-texto"><div class="esc-nombre">' + nombre + '</div>' + sub + '</div>' + valor + '</div>';
}

function tarjetaMetricaGaming(top, icono, nombre, m, sub) {
  return tarjetaGaming(lugar(1, top, 27.5, 17), icono, nombre,
    '<div class="esc-sub" data-sub="' + m + '">' + sub + '</div>' +
    '<div class="esc-barra"><div class="esc-barra-relleno" data-barra="' + m + '"></div></div>',
    '<div class="esc-valor" data-valor="' + m + '">--</div>');
}

function potenciaGaming(top, nombre, m) {
  return '<div class="esc-caja esc-octogono esc-potencia" style="' + lugar(70.5, top, 28.5, 23) + '">' +
    '<div class="esc-potencia-fila"><div class="esc-icono">⚡</div><div class="esc-nombre">' + nombre + '</div>' +
    '<div class="esc-valor" data-valor="' + m + '">--</div></div>' +
    '<canvas data-grafica data-estilo-grafica="barras_finas"></canvas></div>';
}

function htmlEscenaGaming() {
  var refrigeracion = [['cpu', 'CPU'], ['ram', 'RAM'], ['disco', 'DISCO'], ['wifi', 'WIFI']].map(function (m) {
    return '<div class="esc-dial"><div class="esc-dial-nombre">' + m[1] + '</div>' + htmlSegmentos(m[0], 120) + '</div>';
  }).join('');
  return contenedorEscena('gaming', 'e-gaming', [
    tarjetaMetricaGaming(2, '💻', 'CPU', 'cpu', 'Procesador'),
    tarjetaMetricaGaming(20.5, '🧠', 'RAM', 'ram', 'Memoria'),
    tarjetaMetricaGaming(39, '💾', 'DISCO C:', 'disco', 'Almacenamiento'),
    tarjetaMetricaGaming(57.5, '📶', 'WIFI', 'wifi', 'Red local'),
    tarjetaGaming(lugar(1, 76, 27.5, 17), '<span data-clima-icono>⛅</span>', 'CLIMA',
      '<div class="esc-sub" data-clima-ciudad></div><div class="esc-sub" data-clima-desc>Cargando clima…</div>',
      '<div class="esc-valor" data-clima-temp>--</div>'),
    '<div class="esc-reloj" style="left:50%;top:9%;width:46em;height:46em;margin-left:-23em">' +
      '<div class="esc-reloj-aro"><svg class="esc-reloj-anillos" viewBox="0 0 100 100">' +
      '<circle class="esc-reloj-quieto" cx="50" cy="50" r="69.6"></circle>' +
      '<circle class="esc-reloj-giro" cx="50" cy="50" r="59.8">' +
      '<animateTransform attributeName="transform" type="rotate" from="0 50 50" to="360 50 50" dur="60s" repeatCount="indefinite"></animateTransform></circle>' +
      '</svg><div class="esc-reloj-hora" data-reloj="24">--:--</div><div class="esc-reloj-fecha" data-fecha-corta>--</div></div></div>',
    '<div class="esc-titulo-zona" style="right:3%;top:3.5%"><span class="esc-titulo-texto">POWER</span></div>',
    potenciaGaming(8, 'CPU', 'cpu'),
    potenciaGaming(33, 'RAM', 'ram'),
    '<div class="esc-titulo-zona" style="right:3%;top:58.5%"><span class="esc-titulo-texto">COOLING</span></div>',
    '<div class="esc-caja esc-octogono esc-refrigeracion" style="' + lugar(51, 63, 48, 30) + '">' + refrigeracion + '</div>',
    '<div class="esc-barra-iconos" style="left:50%;bottom:1.2%;width:44em;margin-left:-22em">' + htmlBarraHex([
      ['🔒', 'r', 'bloquear', 'Bloquear'], ['📷', 'r', 'captura', 'Captura'], ['⏮', 'm', 'anterior', 'Anterior'],
      ['▶', 'm', 'play', 'Play/Pausa'], ['⏭', 'm', 'siguiente', 'Siguiente'], ['📁', 'r', 'explorador', 'Explorador'],
      ['⚙', 'r', 'ajustes', 'Ajustes']]) + '</div>'
  ]);
}

function filaHud(nombre, m, color) {
  return '<div class="esc-hud-fila"><div class="esc-hud-fila-cab"><span>' + nombre + '</span><b data-valor="' + m + '">--</b></div>' +
    '<div class="esc-hud-barra"><div data-barra="' + m + '" style="background:' + color + '"></div></div></div>';
}

function cajaHud(lugarCaja, titulo, inner, clase) {
  return '<div class="esc-hud-caja' + (clase ? ' ' + clase : '') + '" style="' + lugarCaja + '">' +
    '<div class="esc-hud-tit">' + titulo + '</div>' + inner + '</div>';
}

function htmlEscenaHud() {
  var hexagonos = [[71, 38], [76.5, 43], [71, 48], [76.5, 53], [66, 43]].map(function (p) {
    return '<div class="esc-hud-hex" style="left:' + p[0] + '%;top:' + p[1] + '%;width:7em;height:7.6em">' +
      '<svg viewBox="0 0 70 76" preserveAspectRatio="none"><polygon points="35,1 69,19.5 69,56.5 35,75 1,56.5 1,19.5" fill="rgba(150,60,255,.20)"' +
      ' stroke="rgba(196,77,255,.75)" stroke-width="1.5" vector-effect="non-scaling-stroke"></polygon></svg></div>';
  });
  return contenedorEscena('hud', 'e-hud', [
    cajaHud(lugar(1, 2, 23, 34), 'SUMMARY', '<canvas data-grafica data-estilo-grafica="barras"></canvas>'),
    cajaHud(lugar(1, 38, 23, 24), 'INPUT', '<canvas data-grafica data-estilo-grafica="ondas"></canvas>'),
    cajaHud(lugar(1, 64, 23, 34), 'VALUE', filaHud('SYS.CORE LOAD', 'cpu', '#00e0ff') + filaHud('MEM.ALLOCATION', 'ram', '#c44dff') +
      filaHud('DISK.STORAGE', 'disco', '#00e0c0') + filaHud('NET.UPLINK', 'wifi', '#38b6ff')),
    cajaHud(lugar(26, 2, 14, 30), 'CPU', htmlSegmentos('cpu', 150), 'esc-hud-medidor'),
    cajaHud(lugar(41.5, 2, 14, 30), 'RAM', htmlAnilloDegradado('ram', 'grad-hud-ram', 'esc-anillo'), 'esc-hud-medidor'),
    cajaHud(lugar(57, 2, 14, 30), 'DISCO', htmlAnillo('disco', '#c44dff', 'esc-anillo'), 'esc-hud-medidor'),
    cajaHud(lugar(31, 36, 38, 62), 'CORE SPEED', htmlAguja('cpu') + '<div class="esc-hud-tit esc-hud-hora" data-reloj="24">--:--</div>', 'esc-hud-velocidad')
  ].concat(hexagonos, [
    cajaHud(lugar(76, 2, 23, 46), 'DETAIL', '<canvas data-grafica data-estilo-grafica="barras_finas"></canvas>'),
    cajaHud(lugar(76, 50, 23, 48), 'SIGNAL', filaHud('CPU', 'cpu', '#00e0ff') + filaHud('RAM', 'ram', '#c44dff') +
      filaHud('DISCO', 'disco', '#00e0c0') + filaHud('WIFI', 'wifi', '#ff7ac0') +
      '<div class="esc-barra-iconos esc-en-flujo">' + htmlBarraHex([['🔒', 'r', 'bloquear'], ['▶', 'm', 'play'], ['⚙', 'r', 'ajustes']]) + '</div>')
  ]));
}
