// Tipos de widget: el marcado de cada uno (htmlWidget) con sus opciones.
var ACCIONES = [
  { clave: 'bloquear', nombre: 'Bloquear PC', color: '#f7cb01' },
  { clave: 'captura', nombre: 'Captura de pantalla', color: '#60a5fa' },
  { clave: 'pantalla', nombre: 'Apagar pantalla', color: '#ff9f43' },
  { clave: 'silencio', nombre: 'Silencio', color: '#a855f7' },
  { clave: 'ajustes', nombre: 'Ajustes de Windows', color: '#94a3b8' },
  { clave: 'explorador', nombre: 'Explorador de archivos', color: '#4ade80' }
];

var METRICAS = {
  cpu: { nombre: 'CPU', sub: 'Procesador', color: 'var(--acento)', icono: '💻' },
  ram: { nombre: 'RAM', sub: 'Memoria', color: '#ff9f43', icono: '🧠' },
  disco: { nombre: 'Disco C:', sub: 'Almacenamiento', color: '#60a5fa', icono: '💾' },
  wifi: { nombre: 'WiFi', sub: 'Red local', color: '#4ade80', icono: '📶' }
};

function etiqueta(t) {
  return '<div class="etiqueta">' + esc(t) + '</div>';
}

function htmlReloj(w) {
  var estilo = opcion(w, 'estilo', 'digital');
  var f24 = opcion(w, 'formato24', false) ? '24' : '12';
  var fecha = opcion(w, 'mostrar_fecha', true) ? '<div class="fecha" data-fecha>—</div>' : '';
  if (estilo === 'analogico') {
    return '<div class="reloj-analogico">' + htmlDialAnalogico() + '<div class="hora-pequena" data-reloj="' + f24 + '">--:--</div>' + fecha + '</div>';
  }
  if (estilo === 'circular') {
    return '<div class="reloj-circular"><div class="hora-valor" data-reloj="' + f24 + '">--:--</div>' + fecha + '</div>';
  }
  return '<div class="hora-valor" data-reloj="' + f24 + '">--:--</div>' + fecha;
}

function htmlClima(w) {
  var estilo = opcion(w, 'estilo_clima', 'clasico');
  var s = '<div class="clima' + (estilo === 'grande' ? ' clima-grande' : '') + '">' +
    '<div class="clima-fila"><span class="clima-icono" data-clima-icono>☁️</span><span class="clima-temp" data-clima-temp>-- °C</span></div>' +
    '<div class="clima-ciudad" data-clima-ciudad></div>' +
    '<div class="clima-detalle" data-clima-desc>Cargando clima…</div>' +
    '<div class="clima-detalle" data-clima-minmax></div>';
  if (opcion(w, 'mostrar_humedad', false)) { s += '<div class="clima-detalle" data-clima-humedad></div>'; }
  if (estilo === 'horas') { s += '<div class="clima-horas" data-clima-horas></div>'; }
  return s + '</div>';
}

function columnaMetrica(m, centro) {
  var d = METRICAS[m];
  return '<div class="metrica">' + '<div class="met-nombre">' + d.nombre + '</div>' + centro +
    '<div class="met-sub" data-sub="' + m + '">' + d.sub + '</div></div>';
}

function valorYBarra(m) {
  return '<div class="met-valor" data-valor="' + m + '">--</div>' +
    '<div class="barra"><div class="barra-relleno" data-barra="' + m + '" style="background:' + METRICAS[m].color + '"></div></div>';
}

var DEGRADADOS = { cpu: '#7b2ff7, #f72fd0', ram: '#2ee66b, #22c8c0', disco: '#f72f9b, #ff7a3c' };

function htmlEstado(w) {
  var estilo = opcion(w, 'estilo', 'barras');
  var ms = ['cpu', 'ram', 'disco', 'wifi'].filter(function (m) { return opcion(w, m, true); });
  var s = '';
  if (estilo === 'degradadas') {
    s = '<div class="estado-filas">';
    ms.forEach(function (m) {
      if (m === 'wifi') {
        s += columnaMetrica(m, valorYBarra(m));
        return;
      }
      s += '<div class="fila-degradada"><div class="fila-cab"><span class="met-nombre">' + METRICAS[m].nombre + '</span>' +
        '<span class="met-sub" data-sub="' + m + '">' + METRICAS[m].sub + '</span></div>' +
        '<div class="barra-gruesa"><div class="barra-relleno barra-degradado" data-barra="' + m + '" style="background-image:linear-gradient(90deg, ' + DEGRADADOS[m] + ')"></div>' +
        '<div class="barra-gruesa-texto" data-valor="' + m + '">--</div></div></div>';
    });
    return s + '</div>';
  }
  if (estilo === 'tarjetas') {
    s = '<div class="tarjetas">';
    ms.forEach(function (m) {
      var d = METRICAS[m];
      s += '<div class="tarjeta"><div class="tarjeta-icono">' + d.icono + '</div><div class="tarjeta-cuerpo">' +
        '<div class="tarjeta-nombre">' + d.nombre + '</div><div class="tarjeta-sub" data-sub="' + m + '">' + d.sub + '</div>' +
        '<div class="barra"><div class="barra-relleno" data-barra="' + m + '" style="background:var(--acento)"></div></div></div>' +
        '<div class="tarjeta-valor" data-valor="' + m + '">--</div></div>';
    });
    return s + '</div>';
  }
  s = '<div class="estado-cols">';
  ms.forEach(function (m) {
    var centro;
    if (estilo === 'anillos' && m !== 'wifi') {
      centro = htmlAnillo(m, METRICAS[m].color);
    } else if (estilo === 'numeros') {
      centro = '<div class="numero-grande" data-valor="' + m + '">--</div>';
    } else {
      centro = valorYBarra(m);
    }
    s += columnaMetrica(m, centro);
  });
  return s + '</div>';
}

function htmlMedidor(w) {
  var m = opcion(w, 'metrica', 'cpu');
  if (!Object.prototype.hasOwnProperty.call(METRICAS, m)) { m = 'cpu'; }
  var estilo = opcion(w, 'estilo', 'anillo');
  var s;
  if (estilo === 'degradado') {
    var base = w.id ? String(w.id) : m;
    s = htmlAnilloDegradado(m, 'grad-' + base.replace(/[^A-Za-z0-9_-]/g, ''), 'medidor-grande');
  } else if (estilo === 'segmentos') {
    s = htmlSegmentos(m, 210);
  } else if (estilo === 'aguja') {
    s = htmlAguja(m);
  } else if (estilo === 'barra') {
    s = '<div class="medidor-barra"><div class="numero-grande centro" data-valor="' + m + '">--</div>' +
      '<div class="barra-gruesa"><div class="barra-relleno" data-barra="' + m + '" style="background:linear-gradient(90deg, #22c8f5, #3ddc62, #ffb02e)"></div>' +
      '<div class="barra-gruesa-texto" data-valor="' + m + '">--</div></div></div>';
  } else if (estilo === 'numero') {
    s = '<div class="numero-medidor" data-valor="' + m + '">--</div>';
  } else {
    s = htmlAnillo(m, w.color ? w.color : 'var(--acento)', 'medidor-grande');
  }
  return s + '<div class="met-sub centro" data-sub="' + m + '">' + METRICAS[m].sub + '</div>';
}

function htmlGrafica(w) {
  var estilo = opcion(w, 'estilo', 'lineas');
  return '<div class="leyenda">CPU <b data-valor="cpu">--</b>RAM <b data-valor="ram">--</b></div>' +
    '<canvas data-grafica data-estilo-grafica="' + esc(estilo) + '"></canvas>';
}

function htmlDona() {
  var arco = function (m, color) {
    return '<circle data-dona="' + m + '" cx="60" cy="60" r="46" fill="none" stroke="' + color + '" stroke-width="17" stroke-dasharray="0 289" stroke-dashoffset="0" transform="rotate(-90 60 60)"></circle>';
  };
  var linea = function (m, color, nombre) {
    return '<div class="dona-linea"><span class="punto" style="background:' + color + '"></span>' + nombre + '<b data-valor="' + m + '">--</b></div>';
  };
  return '<div class="dona-fila"><svg class="dona" viewBox="0 0 120 120">' +
    '<circle cx="60" cy="60" r="46" fill="none" stroke="rgba(140,150,170,.22)" stroke-width="17"></circle>' +
    arco('cpu', '#ff7a1a') + arco('ram', '#3ddc97') + arco('disco', '#38b6ff') + '</svg>' +
    '<div class="dona-leyenda">' + linea('cpu', '#ff7a1a', 'CPU') + linea('ram', '#3ddc97', 'RAM') + linea('disco', '#38b6ff', 'Disco') + '</div></div>';
}

function htmlAcceso(w) {
  var color = w.color ? w.color : '#f7cb01';
  var icono = w.icono ? w.icono : '?';
  return '<span class="acceso-icono" style="background:' + esc(color) + '">' + esc(icono) + '</span>' +
    '<span class="acceso-nombre">' + esc(w.nombre) + '</span>';
}

function htmlMultimedia(w) {
  var s = '<div class="media-fila">' +
    '<button type="button" class="btn-media" data-media="anterior" aria-label="Anterior">⏮</button>' +
    '<button type="button" class="btn-media play" data-media="play" aria-label="Reproducir o pausar">▶</button>' +
    '<button type="button" class="btn-media" data-media="siguiente" aria-label="Siguiente">⏭</button>';
  if (opcion(w, 'silencio', true)) { s += '<button type="button" class="btn-media silencio" data-media="silencio" aria-label="Silencio" aria-pressed="false"><span class="glifo-19">🔇</span></button>'; }
  if (opcion(w, 'volumen', true)) {
    s += '<div class="volumen"><div class="vol-etiqueta"><span>Volumen</span><span class="vol-valor">50 %</span></div>' +
      '<input type="range" data-volumen min="0" max="100" step="1" value="50" aria-label="Volumen del PC"></div>';
  }
  return s + '</div>';
}

function htmlAcciones(w) {
  var lista = opcion(w, 'acciones', ['bloquear', 'captura', 'pantalla']);
  if (!Array.isArray(lista)) { lista = []; }
  var s = '<div class="lista-acciones">';
  lista.forEach(function (k) {
    var a = null;
    for (var i = 0; i < ACCIONES.length; i++) { if (ACCIONES[i].clave === k) { a = ACCIONES[i]; } }
    if (!a) { return; }
    s += '<button type="button" class="btn-rapida" data-rapida="' + a.clave + '"><span class="punto" style="background:' + a.color + '"></span>' + a.nombre + '</button>';
  });
  return s + '</div>';
}

/* soloMes: la cabecera es el nombre del mes en mayúsculas, sin el año (escena "cristal"). La caja lleva el día
   para el que se hizo: a medianoche actualizarRelojes la rehace. */
function htmlCalendario(soloMes, fecha) {
  return '<div class="calendario" data-calendario="' + claveDia(fecha || new Date()) + '"' + (soloMes ? ' data-solo-mes' : '') + '>' +
    htmlMesCalendario(soloMes, fecha || new Date()) + '</div>';
}

function htmlMesCalendario(soloMes, hoy) {
  var anio = hoy.getFullYear(), mes = hoy.getMonth();
  var nombre = MESES[mes];
  var cabecera = soloMes ? nombre.toUpperCase() : nombre.charAt(0).toUpperCase() + nombre.slice(1) + ' ' + anio;
  var s = '<div class="cal-mes">' + cabecera + '</div><div class="cal-rejilla">';
  ['D', 'L', 'M', 'X', 'J', 'V', 'S'].forEach(function (l) { s += '<div class="cal-celda cal-letra">' + l + '</div>'; });
  var primero = new Date(anio, mes, 1).getDay();
  var dias = new Date(anio, mes + 1, 0).getDate();
  for (var i = 0; i < primero; i++) { s += '<div class="cal-celda"></div>'; }
  for (var d = 1; d <= dias; d++) {
    s += '<div class="cal-celda cal-dia' + (d === hoy.getDate() ? ' hoy' : '') + '"><span>' + d + '</span></div>';
  }
  return s + '</div>';
}

function htmlRecordatorios(w) {
  var s = '<div class="recordatorios">';
  textoOpcion(w, 'texto').split('\n').forEach(function (l) {
    l = l.trim();
    if (!l) { return; }
    s += '<div class="recordatorio"><span class="rec-circulo"></span><span class="rec-texto">' + esc(l) + '</span></div>';
  });
  return s + '</div>';
}

function htmlWidget(w) {
  switch (w.tipo) {
    case 'hora_clima':
      return etiqueta('Hora') + htmlReloj(w) +
        (opcion(w, 'mostrar_clima', true) ? '<div class="separador"></div>' + htmlClima(w) : '') +
        '<div class="uptime" data-uptime></div>';
    case 'reloj':
      return etiqueta('Hora') + htmlReloj(w);
    case 'clima':
      return etiqueta('Clima') + htmlClima(w);
    case 'estado':
      return etiqueta(w.nombre || 'Estado del PC') + htmlEstado(w);
    case 'medidor': {
      var m = opcion(w, 'metrica', 'cpu');
      if (!Object.prototype.hasOwnProperty.call(METRICAS, m)) { m = 'cpu'; }
      return etiqueta(w.nombre || m.toUpperCase()) + htmlMedidor(w);
    }
    case 'grafica':
      return etiqueta(w.nombre || 'Rendimiento') + htmlGrafica(w);
    case 'dona':
      return etiqueta(w.nombre || 'Distribución') + htmlDona();
    case 'acceso':
      return htmlAcceso(w);
    case 'multimedia':
      return etiqueta(w.nombre || 'Multimedia') + htmlMultimedia(w);
    case 'acciones':
      return etiqueta(w.nombre || 'Acciones rápidas') + htmlAcciones(w);
    case 'calendario':
      return htmlCalendario();
    case 'recordatorios':
      return etiqueta(w.nombre || 'Recordatorios') + htmlRecordatorios(w);
    case 'texto':
      return (w.nombre ? etiqueta(w.nombre) : '') + '<div class="nota-texto">' + esc(textoOpcion(w, 'texto')) + '</div>';
    case 'escena':
      return htmlEscena(w);
    default:
      return etiqueta(w.nombre || w.tipo);
  }
}
