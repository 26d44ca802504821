// Escena "casa": tablero de casa inteligente sobre la piel de colores, con widgets que son botones.
function htmlEscenaCasa() {
  function cab(l, t, w, texto) { return e2caja('e2-cab', lugar(l, t, w, 7), '<span class="e2-cab-texto">' + texto + '</span>'); }
  function marco(lugarCaja, fondo, inner, extra) {
    return e2caja('e2-marco' + (extra ? ' ' + extra : ''), lugarCaja + ';background:' + fondo, inner);
  }
  var widgets = [['💻', 'CPU', 'cpu'], ['🧠', 'RAM', 'ram'], ['💾', 'Disco', 'disco', 'explorador'], ['📶', 'WiFi', 'wifi'],
    ['📷', 'Captura', '', 'captura'], ['▶', 'Play', '', '', 'play'], ['⏮', 'Anterior', '', '', 'anterior'], ['⏭', 'Siguiente', '', '', 'siguiente'],
    ['🔇', 'Silencio', '', '', 'silencio'], ['⚙', 'Ajustes', '', 'ajustes'], ['📺', 'Pantalla', '', 'pantalla'], ['🔒', 'Bloquear', '', 'bloquear']
  ].map(function (b, i) {
    return e2caja('', lugar(Math.round((33 + 16.6 * (i % 4)) * 10) / 10, 11 + 22 * Math.floor(i / 4), 15.4, 20), e2baldosa(b[0], b[1], b[2], b[3], b[4]));
  });
  return contenedorEscena('casa', 'e-casa', [
    cab(1.5, 2, 30, '☀ \u00a0Clima'),
    cab(33, 2, 34, '💻 \u00a0PC'),
    cab(68.5, 2, 30, '🏠 \u00a0Casa'),
    marco(lugar(1.5, 11, 14, 20), 'rgba(31,95,168,.55)',
      '<div style="font-size:5em" data-clima-icono>⛅</div><div class="e2-num" data-clima-temp>--</div><div class="e2-sub" style="color:#fff" data-clima-ciudad></div>', 'e2-centrada'),
    marco(lugar(17, 11, 14.5, 20), 'rgba(61,220,151,.45)',
      '<div style="font-size:5em">💧</div><div class="e2-num" data-valor="wifi">--</div><div class="e2-sub" style="color:#fff" data-sub="wifi">Red</div>', 'e2-centrada'),
    marco(lugar(1.5, 33, 30, 24), 'rgba(255,255,255,.14)',
      '<div class="e2-tit">Próximas horas</div><div class="clima-horas e2-horas" data-clima-horas></div>')
  ].concat(widgets, [
    cab(1.5, 59, 30, '🕐 \u00a0Hora'),
    marco(lugar(1.5, 68, 30, 29) + ';padding:2.4em', 'rgba(122,42,142,.45)',
      '<div class="e2-num" style="font-size:8em" data-reloj="24">--:--</div><div class="e2-t" style="font-size:2.6em" data-fecha>—</div>' +
      '<div class="e2-sub" style="color:#fff;margin-top:1.4em" data-uptime></div>', 'e2-centrada'),
    marco(lugar(33, 77, 65.5, 20), 'rgba(255,255,255,.14)',
      '<div class="e2-tit">Termostato del PC · CPU</div><div class="e2-fila e2-crece">' +
      '<div class="e2-aguja-fila">' + htmlAguja('cpu') + '</div>' +
      '<div class="e2-columna" style="margin-left:2em">' + e2fila('RAM', 'ram', '#ffffff') + e2fila('Disco', 'disco', '#ffd166') + '</div></div>', 'e2-pila')
  ]));
}
