// Escena "naranja": grafito oscuro con acento naranja.
function htmlEscenaNaranja() {
  var cifras = [['CPU', 'cpu'], ['RAM', 'ram'], ['Disco', 'disco'], ['WiFi', 'wifi']].map(function (c, i) {
    return e2caja('e2-caja', lugar(Math.round((19 + 20.1 * i) * 10) / 10, 10.5, 18.8, 11),
      '<div class="e2-sub">' + c[0] + '</div><div class="e2-num" style="font-size:3.6em" data-valor="' + c[1] + '">--</div>');
  });
  var naranja = '#ff7a1a';
  return contenedorEscena('naranja', 'e-naranja', [
    e2caja('e2-lateral', lugar(0, 0, 17, 100) + ';padding:3em 2em;background:#1a1a1a',
      '<div class="e2-marca">ZUNEL<wbr><span style="color:' + naranja + '">Solutions</span></div>' +
      '<div class="e2-menu-grupo" style="margin-top:5em">' + e2menu([['🏠', 'Dashboard', true], ['📈', 'Analytics'], ['💾', 'Databases', false, 'explorador'],
        ['❓', 'Help'], ['⚙', 'Settings', false, 'ajustes'], ['👤', 'Profile'], ['🔒', 'Bloquear', false, 'bloquear']]) + '</div>'),
    e2caja('', lugar(19, 2.5, 79, 6),
      '<div class="e2-fila e2-entre e2-alto"><div><div class="e2-sub">Pages / Dashboard</div><div class="e2-tit" style="font-size:3.4em">Main Dashboard</div></div>' +
      '<span class="e2-glifo">' + EMBLEMA + '</span></div>')
  ].concat(cifras, [
    e2caja('e2-caja', lugar(19, 24, 39, 38),
      '<div class="e2-sub">YTD</div><div class="e2-num" data-valor="cpu">--</div>' +
      '<div class="e2-sub">CPU total · <span style="color:#3ddc97">en vivo</span></div>' + e2canvas('lineas', 58)),
    e2caja('e2-caja', lugar(59.5, 24, 38.5, 38),
      '<div class="e2-tit">Project Completion</div>' + e2fila('CPU', 'cpu', naranja) + e2fila('RAM', 'ram', naranja) +
      e2fila('Disco', 'disco', naranja) + e2fila('WiFi', 'wifi', naranja)),
    e2caja('e2-caja', lugar(19, 64.5, 19, 33),
      '<div class="e2-tit">Team members</div><div class="e2-lineas">' + EMBLEMA + ' <b>' + NOMBRE_PILA + '</b><br>' +
      '💻 <b>PC</b> <span data-sub="wifi">Red local</span><br>☁ <b>Clima</b> <span data-clima-temp>--</span></div>'),
    e2caja('e2-caja', lugar(39.5, 64.5, 19, 33),
      '<div class="e2-tit">Tasks</div><div class="e2-lineas">☐ Revisar correo<br>☐ Respaldar<br>☑ Panel listo<br>☐ Actualizar</div>'),
    e2caja('e2-caja', lugar(60, 64.5, 19, 33),
      '<div class="e2-tit">Outreach</div><div class="e2-num" style="font-size:3.6em" data-reloj="24">--:--</div>' + e2canvas('barras', 52)),
    e2caja('e2-caja e2-centrada', lugar(80.5, 64.5, 17.5, 33),
      '<div class="e2-tit" style="align-self:stretch;text-align:left">Server Storage</div>' + htmlAnillo('disco', naranja, 'e2-anillo') +
      '<div class="e2-sub" data-sub="disco">Almacenamiento</div>')
  ]));
}
