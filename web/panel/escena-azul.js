// Escena "azul": paneles marino con acento celeste.
function htmlEscenaAzul() {
  var celeste = '#38b6ff';
  return contenedorEscena('azul', 'e-azul', [
    e2caja('e2-lateral', lugar(0, 0, 15, 100) + ';padding:3em 2em',
      '<div class="e2-tit" style="font-style:italic">ZUNEL Systems</div>' +
      '<div class="e2-menu-grupo" style="margin-top:5em">' + e2menu([['🏠', 'Dashboard', true], ['📈', 'Activity'], ['🔧', 'Tools', false, 'explorador'],
        ['📊', 'Analytics'], ['❓', 'Help']]) + '</div>' +
      '<div class="e2-menu-grupo" style="margin-top:5em">' + e2menu([['💬', 'Chat'], ['✈', 'Transport'], ['🔒', 'Bloquear', false, 'bloquear']]) + '</div>'),
    e2caja('e2-caja', lugar(16.5, 3, 47, 40),
      '<div class="e2-fila"><div class="e2-mitad"><div class="e2-sub">CPU ahora</div><div class="e2-num" style="color:' + celeste + '" data-valor="cpu">--</div></div>' +
      '<div class="e2-mitad"><div class="e2-sub">RAM ahora</div><div class="e2-num" data-valor="ram">--</div></div></div>' + e2canvas('ondas', 66)),
    e2caja('e2-caja', lugar(65, 3, 16, 18),
      '<div class="e2-sub">Disco libre</div>' + e2canvas('lineas', 34) + '<div class="e2-num" style="font-size:3.6em" data-sub="disco">Almacenamiento</div>'),
    e2caja('e2-caja', lugar(82.5, 3, 16, 18),
      '<div class="e2-sub">Clima</div><div class="e2-num" style="font-size:3.6em" data-clima-temp>--</div><div class="e2-sub" data-clima-desc>Cargando clima…</div>'),
    e2caja('e2-caja e2-centrada', lugar(65, 23, 16, 20), '<div class="e2-sub" style="align-self:stretch;text-align:left">Overview CPU</div>' + htmlAnillo('cpu', celeste, 'e2-anillo')),
    e2caja('e2-caja e2-centrada', lugar(82.5, 23, 16, 20), '<div class="e2-sub">Overview RAM</div>' + htmlAnillo('ram', celeste, 'e2-anillo')),
    e2caja('e2-caja', lugar(16.5, 45.5, 31, 26),
      e2fila('CPU', 'cpu', celeste) + e2fila('RAM', 'ram', celeste) + e2fila('Disco', 'disco', celeste) + e2fila('WiFi', 'wifi', celeste)),
    e2caja('e2-caja', lugar(49, 45.5, 49.5, 26), '<div class="e2-sub">Rendimiento por hora</div>' + e2canvas('barras', 80)),
    e2caja('e2-caja', lugar(16.5, 74, 31, 23), e2canvas('lineas', 88)),
    e2caja('e2-caja', lugar(49, 74, 49.5, 23), e2canvas('ondas', 88))
  ]);
}
