// Escena "verde": vidrio verde oscuro con cuatro tarjetas de cifras.
function htmlEscenaVerde() {
  var stats = [['CPU', 'cpu', 'Procesador', '#3ddc97'], ['RAM', 'ram', 'Memoria', '#ffb02e'], ['DISCO C:', 'disco', 'Almacenamiento', '#ff7a6b'],
    ['WIFI', 'wifi', 'Red local', '#3ddc97']].map(function (s, i) {
    return e2caja('e2-caja', lugar(Math.round((20 + 19.9 * i) * 10) / 10, 11, 18.6, 19), e2stat(s[0], s[1], s[2], s[3]));
  });
  return contenedorEscena('verde', 'e-verde', [
    e2caja('e2-lateral', lugar(0, 0, 18, 100) + ';padding:3em 2em;background:rgba(10,30,22,.55)',
      '<div class="e2-fila"><span class="e2-insignia" style="background:linear-gradient(135deg, #3ddc97, #f7cb01);color:#04241a;font-size:2.8em;padding:.3571em .5714em">Z</span>' +
      '<span class="e2-marca">ZUNEL Ridi</span></div>' +
      '<div class="e2-sub e2-apartado">MAIN MENU</div>' + e2menu([['▦', 'Dashboard', true], ['📈', 'Analytics'], ['👤', 'Users'], ['⚙', 'Settings', false, 'ajustes']]) +
      '<div class="e2-sub e2-apartado">ACCOUNT</div>' + e2menu([['🔒', 'Bloquear', false, 'bloquear']]) +
      '<div class="e2-pie e2-pie-izq"><span class="e2-avatar">' + NOMBRE_PILA.charAt(0) + '</span>' +
      '<div style="margin-left:1.2em"><b class="e2-t">' + NOMBRE_PILA + '</b><div class="e2-sub">Administrador</div></div></div>'),
    e2caja('', lugar(20, 2.5, 78, 7),
      '<div class="e2-fila e2-entre e2-alto"><span class="e2-tit" style="font-size:3.6em">Dashboard Overview</span>' +
      '<span class="e2-chip" style="background:rgba(255,255,255,.10);color:#fff" data-fecha>—</span></div>')
  ].concat(stats, [
    e2caja('e2-caja', lugar(20, 32.5, 51, 42),
      '<div class="e2-fila e2-entre"><div><div class="e2-tit">Revenue Analytics</div><div class="e2-sub">Rendimiento del PC</div></div>' +
      '<div><span class="e2-chip" style="border:1px solid #3ddc97;color:#3ddc97">Monthly</span> ' +
      '<span class="e2-chip" style="background:rgba(255,255,255,.10)">Weekly</span></div></div>' + e2canvas('barras', 76)),
    e2caja('e2-caja', lugar(72.5, 32.5, 26.5, 42),
      '<div class="e2-tit">Recent Activity</div><div class="e2-sub">Estado en vivo</div>' +
      e2fila('CPU', 'cpu', '#3ddc97') + e2fila('RAM', 'ram', '#ffb02e') + e2fila('Disco', 'disco', '#ff7a6b') + e2fila('WiFi', 'wifi', '#38b6ff')),
    e2caja('e2-caja', lugar(20, 77, 79, 20.5),
      '<div class="e2-tit">Recent Transactions</div><div class="e2-fila e2-entre e2-lista-datos">' +
      '<span><b>CPU</b> <span data-valor="cpu">--</span></span><span><b>RAM</b> <span data-valor="ram">--</span></span>' +
      '<span><b>Disco</b> <span data-sub="disco">Almacenamiento</span></span><span><b>Clima</b> <span data-clima-temp>--</span></span>' +
      '<span><b>Hora</b> <span data-reloj="24">--:--</span></span></div>')
  ]));
}
