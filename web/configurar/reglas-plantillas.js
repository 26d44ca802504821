// Plantillas sin DOM: las once con su tira de muestra, la fábrica de cuadros y lo que una hace con unos ajustes.

/* Un cuadro de plantilla: visible, con su forma (redondeada si no se da) y sus opciones. */
function W(tipo, nombre, x, y, w, h, forma, opciones) {
  return {
    id: tipo + '-' + Math.floor(Math.random() * 1000000), tipo: tipo, nombre: nombre, x: x, y: y, w: w, h: h,
    visible: true, forma: forma || 'redondeada', opciones: opciones || {}
  };
}

/* Copias de los accesos directos, en el orden de la lista: con todo lo suyo (id, destino, args, opciones). */
function accesosDe(widgets) {
  return (Array.isArray(widgets) ? widgets : []).filter(function (w) {
    return w && w.tipo === 'acceso';
  }).map(copiaProfunda);
}

/* Una escena en toda la rejilla; los accesos siguen detrás, ocultos en 0, 0 con su tamaño. */
function plantillaEscena(tema, nombre, estilo) {
  return function (accesos) {
    var widgets = [W('escena', nombre, 0, 0, 16, 11, 'sin_fondo', { estilo: estilo })];
    accesos.forEach(function (a) {
      a.visible = false;
      a.x = 0;
      a.y = 0;
      widgets.push(a);
    });
    return { tema: tema, barra: false, widgets: widgets };
  };
}

function armarZunel(accesos) {
  var l = [
    W('hora_clima', 'Hora y clima', 0, 0, 4, 8, 'redondeada', { formato24: false, mostrar_fecha: true, mostrar_clima: true }),
    W('estado', 'Estado del PC', 4, 0, 12, 3, 'redondeada', { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true })
  ];
  ubicarAccesos(l, accesos, 4, 3, 4, 3, 2, 'redondeada', 'tarjeta', 8);
  l.push(W('multimedia', 'Multimedia', 0, 8, 10, 3, 'redondeada', { volumen: true, silencio: true }));
  l.push(W('acciones', 'Acciones rápidas', 10, 8, 6, 3, 'redondeada', { acciones: ['bloquear', 'captura', 'pantalla'] }));
  return { tema: 'zunel', barra: false, widgets: l };
}

function armarNegro(accesos) {
  var l = [
    W('grafica', 'Rendimiento', 0, 0, 10, 5, 'redondeada', { estilo: 'ondas' }),
    W('medidor', 'CPU', 10, 0, 6, 5, 'redondeada', { metrica: 'cpu', estilo: 'degradado' }),
    W('estado', 'Estado del PC', 0, 5, 10, 3, 'redondeada', { estilo: 'numeros', cpu: true, ram: true, disco: true, wifi: true }),
    W('hora_clima', 'Hora y clima', 10, 5, 6, 3, 'redondeada', { estilo: 'digital', mostrar_fecha: true, mostrar_clima: true })
  ];
  ubicarAccesos(l, accesos, 0, 8, 8, 2, 3, 'redondeada', 'icono', 8);
  return { tema: 'negro', barra: false, widgets: l };
}

function plantilla(id, nombre, desc, fondo, acento, armar) {
  return { id: id, nombre: nombre, desc: desc, fondo: fondo, acento: acento, armar: armar };
}

var PLANTILLAS = [
  plantilla('zunel', 'ZUNEL clásico', 'Grafito y dorado, el diseño aprobado',
    'linear-gradient(135deg,#191c24,#2a2f3c)', '#f7cb01', armarZunel),
  plantilla('gaming', 'Gaming azul', 'Escena completa: tarjetas recortadas, anillo con reloj, potencia y cooling',
    'linear-gradient(135deg,#02060f,#0a2a52)', '#00e0c0', plantillaEscena('gaming', 'Escena Gaming', 'gaming')),
  plantilla('hud', 'HUD violeta', 'Escena completa: barras, ondas, velocímetro, hexágonos y señal',
    'linear-gradient(135deg,#171233,#0b0820)', '#c44dff', plantillaEscena('hud', 'Escena HUD', 'hud')),
  plantilla('didoraziz', 'DidorAziz verde', 'Escena completa: cristal verde, cifras grandes, barras pastel y actividad',
    'linear-gradient(135deg,#0d2a20,#07160f)', '#3ddc97', plantillaEscena('didoraziz', 'Escena DidorAziz verde', 'verde')),
  plantilla('violeta', 'Violeta cristal', 'Escena completa: barra en píldora, dona, línea con brillo y tarjetas de colores',
    'linear-gradient(135deg,#241243,#120826)', '#ff7ac0', plantillaEscena('violeta', 'Escena Violeta cristal', 'violeta')),
  plantilla('naranja', 'Grafito naranja', 'Escena completa: dashboard oscuro, línea naranja, progreso, tareas y dona',
    'linear-gradient(135deg,#141414,#1e1e1e)', '#ff7a1a', plantillaEscena('naranja', 'Escena Grafito naranja', 'naranja')),
  plantilla('colores', 'Casa inteligente', 'Escena completa: degradado azul-morado-rosa, clima, baldosas y termostato',
    'linear-gradient(120deg,#1f5fa8,#7a2a8e,#e63a5e)', '#ffd166', plantillaEscena('colores', 'Escena Casa inteligente', 'casa')),
  plantilla('cristal', 'Cristal atardecer', 'Escena completa Liquid Glass: relojes de ciudades, calendario, recordatorios y clima por horas',
    'linear-gradient(180deg,#f6a56b,#d96a6a,#5b3a6e)', '#ffffff', plantillaEscena('cristal', 'Escena Cristal atardecer', 'cristal')),
  plantilla('claro', 'Claro naranja', 'Escena completa: dashboard luminoso, tarjeta naranja, barras y dona',
    'linear-gradient(135deg,#f2f0ed,#e8e4de)', '#f4631e', plantillaEscena('claro', 'Escena Claro naranja', 'claro')),
  plantilla('azul', 'Azul oscuro', 'Escena completa: paneles azul marino, línea celeste, overview y barras',
    'linear-gradient(135deg,#1b2748,#141f3d)', '#38b6ff', plantillaEscena('azul', 'Escena Azul oscuro', 'azul')),
  plantilla('negro', 'Negro neón', 'Negro puro, ondas de colores y números grandes',
    'linear-gradient(135deg,#050505,#101820)', '#2ee6a8', armarNegro)
];

/* Aplica la plantilla a los ajustes c con las copias de sus accesos: skin, barra, acento, rejilla y cuadros
   nuevos. Lo demás (título, ciudad, PIN, puerto…) no se toca: quien llama ya leyó los campos. */
function ponerPlantilla(c, pl, accesos) {
  var r = pl.armar(accesos);
  c.tema = r.tema;
  c.barra_lateral = r.barra;
  c.acento = '';
  c.columnas = 16;
  c.filas = 11;
  c.widgets = r.widgets;
  resolverSolapes(-1, c);
  return c;
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = { PLANTILLAS: PLANTILLAS, W: W, accesosDe: accesosDe, ponerPlantilla: ponerPlantilla };
}
