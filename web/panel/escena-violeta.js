// Escena "violeta": vidrio morado con teselas de colores.
function htmlEscenaVioleta() {
  var teselas = [['CPU', 'data-valor="cpu"', '#7a2a8e, #ff2fd0'], ['RAM', 'data-valor="ram"', '#1e3a8a, #38b6ff'], ['Disco', 'data-valor="disco"', '#3b1470, #8b5cf6'],
    ['WiFi', 'data-valor="wifi"', '#7a2a3a, #ff7a3c'], ['Clima', 'data-clima-temp', '#8a4a1e, #ffb02e']].map(function (t, i) {
    return e2caja('e2-tesela', lugar(Math.round((40.5 + 11.9 * i) * 10) / 10, 72, 11, 25) + ';background:linear-gradient(150deg, ' + t[2] + ')',
      '<div class="e2-sub" style="color:#fff">' + t[0] + '</div><div class="e2-num" style="font-size:3.4em" ' + t[1] + '>--</div>');
  });
  return contenedorEscena('violeta', 'e-violeta', [
    e2caja('e2-lateral', lugar(1.2, 3, 8, 94) + ';padding:2.4em 0',
      '<div class="e2-avatar-redondo"></div>' +
      '<button type="button" class="e2-lat-boton" data-rapida="explorador">▦</button><button type="button" class="e2-lat-boton" data-rapida="captura">📷</button>' +
      '<button type="button" class="e2-lat-boton" data-media="play">▶</button><button type="button" class="e2-lat-boton" data-rapida="ajustes">⚙</button>'),
    e2caja('e2-caja', lugar(11, 3, 87.5, 17),
      '<div class="e2-fila e2-llena e2-cabecera-violeta">' + htmlAnillo('cpu', '#ff7ac0', 'e2-anillo-fila') +
      '<div class="e2-columna" style="margin-left:2em"><div class="e2-tit">ZUNEL Vizi</div><div class="e2-sub" data-fecha>—</div>' +
      '<div class="e2-num" style="font-size:3.6em" data-reloj="24">--:--</div></div>' +
      '<div class="e2-grafica-fila">' + e2canvas('ondas', 70) + '</div><div class="e2-grafica-fila">' + e2canvas('lineas', 70) + '</div>' +
      '<div class="e2-grafica-fila">' + e2canvas('barras_finas', 70) + '</div></div>'),
    e2caja('e2-caja', lugar(11, 22.5, 44, 47), '<div class="e2-tit">Rendimiento</div>' + e2canvas('ondas', 82)),
    e2caja('e2-caja', lugar(56.5, 22.5, 42, 27),
      '<div class="e2-fila e2-llena">' + htmlAnilloDegradado('ram', 'grad-vio-ram', 'e2-anillo-fila e2-ancho-38') +
      '<div class="e2-columna" style="margin-left:2em">' + e2fila('CPU', 'cpu', '#ff7ac0') + e2fila('RAM', 'ram', '#ffb02e') + e2fila('Disco', 'disco', '#38b6ff') + '</div></div>'),
    e2caja('e2-caja', lugar(56.5, 51.5, 42, 18), e2canvas('barras', 86)),
    e2caja('e2-caja e2-pila', lugar(11, 72, 28, 25),
      '<div class="e2-fila e2-crece">' + htmlAnillo('disco', '#c44dff', 'e2-anillo-fila e2-ancho-34') +
      '<div class="e2-columna" style="margin-left:1.6em"><div class="e2-tit">Disco C:</div><div class="e2-sub" data-sub="disco">Almacenamiento</div></div></div>' +
      '<div class="esc-barra-iconos" style="margin-top:2em">' + htmlBarraHex([['🔒', 'r', 'bloquear'], ['⏮', 'm', 'anterior'], ['▶', 'm', 'play'],
        ['⏭', 'm', 'siguiente'], ['⚙', 'r', 'ajustes']]) + '</div>')
  ].concat(teselas));
}
