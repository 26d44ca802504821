// Escena "cristal": vidrio esmerilado sobre un atardecer, con relojes del mundo, calendario y recordatorios.
var CIUDADES_CRISTAL = [['Bogotá', 0], ['Ciudad de México', -1], ['Madrid', 6], ['Tokio', 14]];

function htmlEscenaCristal() {
  var relojes = CIUDADES_CRISTAL.map(function (c) {
    var sub = c[1] === 0 ? 'Hoy' : (c[1] > 0 ? '+' : '') + c[1] + ' h';
    return '<div class="e2-ciudad"><div class="e2-esfera" data-reloj-ciudad="' + c[1] + '">--:--</div>' +
      '<div class="e2-ciudad-nombre">' + c[0] + '</div><div class="e2-sub" style="color:#fff">' + sub + '</div></div>';
  }).join('');
  var recordatorios = ['Primera tarea', 'Segunda tarea', 'Tercera tarea'].map(function (t) {
    return '<div class="recordatorio"><span class="rec-circulo"></span><span class="rec-texto">' + t + '</span></div>';
  }).join('');
  return contenedorEscena('cristal', 'e-cristal', [
    e2caja('e2-caja e2-pila e2-medio', lugar(24, 4, 52, 30), '<div class="e2-fila e2-relojes">' + relojes + '</div>'),
    e2caja('e2-caja e2-calendario', lugar(24, 37, 25, 30), htmlCalendario(true)),
    e2caja('e2-caja', lugar(51, 37, 25, 30),
      '<div class="e2-fila e2-entre"><span class="e2-tit">Recordatorios</span><b style="font-size:3.4em">3</b></div>' +
      '<div class="recordatorios e2-recordatorios">' + recordatorios + '</div>'),
    e2caja('e2-caja', lugar(24, 70, 52, 27),
      '<div class="e2-fila e2-entre"><span class="e2-tit" data-clima-ciudad>Clima</span><span style="font-size:4em" data-clima-icono>⛅</span></div>' +
      '<div class="e2-fila"><span class="e2-num" style="font-size:8em" data-clima-temp>--</span>' +
      '<span class="e2-t" style="font-size:2.4em;margin-left:1.25em" data-clima-desc>Cargando clima…</span></div>' +
      '<div class="clima-horas e2-horas" style="margin-top:1.4em" data-clima-horas></div>')
  ]);
}
