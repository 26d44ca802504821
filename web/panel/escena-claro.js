// Escena "claro": tablero claro con una tarjeta naranja de saludo.
// El naranja de la piel, un tono más oscuro, para el texto sobre blanco.
var NARANJA_TEXTO = '#b93f0a';

function htmlEscenaClaro() {
  return contenedorEscena('claro', 'e-claro', [
    e2caja('e2-lateral', lugar(0, 0, 19, 100) + ';padding:3em 2em',
      '<div class="e2-fila"><span class="e2-insignia" style="background:#f4631e;color:#fff">Z</span><span class="e2-marca">ZUNEL</span></div>' +
      '<div class="e2-menu-grupo" style="margin-top:5em">' + e2menu([['🏠', 'Panel'], ['⇆', 'Estado del PC', true], ['💾', 'Disco', false, 'explorador'],
        ['⚡', 'Energía', false, 'pantalla'], ['🔔', 'Clima']]) + '</div>' +
      '<div class="e2-menu-grupo e2-separado">' + e2menu([['⚙', 'Ajustes', false, 'ajustes'], ['🔒', 'Bloquear', false, 'bloquear']]) + '</div>' +
      '<div class="e2-pie"><div class="e2-avion">✈</div><div class="e2-sub">Tu panel personal<br>en el iPad</div>' +
      '<button type="button" class="e2-boton" data-configurar>Configurar</button></div>'),
    e2caja('', lugar(21, 2.5, 47, 6),
      '<div class="e2-fila e2-alto"><span class="e2-tit" style="font-size:3.2em">Workspace</span>' +
      '<span class="e2-chip" style="background:#fff;margin-left:2em">Estado</span><span class="e2-sub" style="margin-left:2em" data-fecha>—</span></div>'),
    e2caja('', lugar(1.5, 2.5, 28, 6, true) + ';text-align:right',
      '<div class="e2-fila e2-alto e2-derecha"><span class="e2-glifo">⚙</span><span class="e2-glifo">🔔</span>' +
      '<b class="e2-nombre-pila">' + NOMBRE_PILA + '</b></div>'),
    e2caja('e2-hero', lugar(21, 10, 47, 26),
      '<div class="e2-hero-texto"><div class="e2-tit" style="font-size:3.4em">¡Hola, ' + NOMBRE_PILA + '!</div>' +
      '<p class="e2-parrafo">Tu PC está al <b data-valor="cpu">--</b> de CPU y la RAM al <b data-valor="ram">--</b>. Todo bajo control.</p>' +
      '<span class="e2-chip" style="background:rgba(255,255,255,.28);color:#fff" data-clima-desc>Clima…</span></div>' +
      '<div class="e2-hero-inserto"><div style="font-size:5em">' + EMBLEMA + '</div><b class="e2-t">ZUNEL Vizi</b>' +
      '<div class="e2-sub" style="color:#fff">Panel del iPad</div></div>'),
    e2caja('e2-caja', lugar(70, 10, 28.5, 26),
      '<div class="e2-tit">Estado general</div>' + e2stat('CPU', 'cpu', 'Procesador', NARANJA_TEXTO) +
      '<div class="e2-chips" style="margin-top:1.4em">' + e2chipValor('RAM', 'ram', 'background:#f3efe9') + e2chipValor('Disco', 'disco', 'background:#f3efe9') +
      e2chipValor('WiFi', 'wifi', 'background:#f3efe9') + '</div>'),
    e2caja('e2-caja', lugar(21, 38.5, 47, 33),
      '<div class="e2-fila e2-entre"><span class="e2-tit">Rendimiento</span><span class="e2-sub">' +
      '<span style="color:#f4631e">●</span> CPU \u00a0<span style="color:#f7b98a">●</span> RAM</span></div>' + e2canvas('barras', 78)),
    e2caja('e2-caja e2-dona', lugar(70, 38.5, 28.5, 59.5),
      '<div class="e2-tit">Distribución</div><div class="e2-sub">CPU · RAM · Disco</div>' + htmlAnillo('disco', '#f4631e', 'e2-anillo') +
      '<div class="e2-centro"><b class="e2-t" style="font-size:3.4em" data-valor="disco">--</b><div class="e2-sub">Disco C: usado</div></div>' +
      e2fila('CPU', 'cpu', '#f4631e') + e2fila('RAM', 'ram', '#f7b98a') + e2fila('WiFi', 'wifi', '#ffb02e')),
    e2caja('e2-caja', lugar(21, 74, 22.5, 24),
      '<div class="e2-tit">Resumen</div>' + e2fila('CPU', 'cpu', '#f4631e') + e2fila('RAM', 'ram', '#38b6ff') + e2fila('Disco', 'disco', '#ffb02e')),
    e2caja('e2-caja', lugar(45.5, 74, 22.5, 24),
      '<div class="e2-tit">Actividad</div>' + e2canvas('lineas', 62) +
      '<div class="e2-fila e2-entre" style="margin-top:1em">' + e2chipValor('CPU', 'cpu', 'background:#fff3ea;color:' + NARANJA_TEXTO) +
      e2chipValor('RAM', 'ram', 'background:#eef2ff;color:#5b5bd6') + '</div>')
  ]);
}
