// Tablas de la página (tipos, skins, formas, estilos, acciones) y reglas sin DOM de las tarjetas y los campos.

var TIPOS = [
  ['hora_clima', 'Hora y clima'],
  ['reloj', 'Reloj'],
  ['clima', 'Clima'],
  ['estado', 'Estado del PC'],
  ['medidor', 'Medidor (anillo)'],
  ['grafica', 'Gráfica CPU/RAM'],
  ['acceso', 'Acceso directo'],
  ['multimedia', 'Multimedia'],
  ['acciones', 'Acciones rápidas'],
  ['texto', 'Texto / nota'],
  ['calendario', 'Calendario'],
  ['recordatorios', 'Recordatorios'],
  ['dona', 'Dona de distribución'],
  ['escena', 'Escena pantalla completa']
];

var SKINS = [
  ['zunel', 'ZUNEL grafito y dorado', ['#191c24', '#2a2f3c', '#f7cb01']],
  ['claro', 'Claro naranja', ['#f2f0ed', '#ffffff', '#f4631e']],
  ['azul', 'Azul oscuro', ['#1e2c52', '#2c4070', '#38b6ff']],
  ['gaming', 'Gaming neón', ['#060b18', '#0a1a34', '#00d8c8']],
  ['hud', 'HUD violeta', ['#120d2a', '#221a48', '#c44dff']],
  ['verde', 'Verde cristal', ['#0e2a20', '#1e4632', '#3ddc97']],
  ['violeta', 'Violeta cristal', ['#241243', '#463070', '#ff7ac0']],
  ['grafito', 'Grafito sobrio', ['#1d1d1d', '#333333', '#e8e8e8']],
  ['colores', 'Colores casa inteligente', ['#2a5f9e', '#b83a6e', '#ffd166']],
  ['cristal', 'Cristal atardecer (Liquid Glass)', ['#f6a56b', '#d96a6a', '#ffffff']],
  ['negro', 'Negro neón', ['#050505', '#16161a', '#2ee6a8']],
  ['didoraziz', 'DidorAziz verde', ['#0d2a20', '#1e4632', '#3ddc97']],
  ['naranja', 'Grafito naranja', ['#141414', '#2a2a2a', '#ff7a1a']]
];

var FORMAS = [
  ['redondeada', 'Redondeada'],
  ['cuadrada', 'Cuadrada'],
  ['pildora', 'Píldora'],
  ['circular', 'Circular'],
  ['hexagonal', 'Hexagonal'],
  ['cristal', 'Cristal transparente'],
  ['neon', 'Neón con brillo'],
  ['recortada', 'Esquinas recortadas (gaming)'],
  ['sin_fondo', 'Sin fondo']
];

var ESTILOS_RELOJ = [['digital', 'Digital'], ['analogico', 'Analógico con agujas'], ['circular', 'Circular neón']];
var ESTILOS = {
  reloj: ESTILOS_RELOJ,
  hora_clima: ESTILOS_RELOJ,
  medidor: [['anillo', 'Anillo'], ['degradado', 'Anillo degradado'], ['segmentos', 'Segmentos (tipo ventilador)'],
    ['aguja', 'Semicírculo con aguja'], ['barra', 'Barra degradada'], ['numero', 'Solo número grande']],
  grafica: [['lineas', 'Líneas'], ['ondas', 'Ondas neón'], ['barras', 'Barras'], ['barras_finas', 'Barras finas (potencia)']],
  acceso: [['tarjeta', 'Tarjeta'], ['circular', 'Icono circular grande'], ['pildora', 'Píldora horizontal'], ['icono', 'Solo icono']],
  escena: [['gaming', 'Gaming azul'], ['hud', 'HUD violeta'], ['claro', 'Claro naranja'], ['azul', 'Azul oscuro'],
    ['verde', 'DidorAziz verde'], ['violeta', 'Violeta cristal'], ['naranja', 'Grafito naranja'], ['casa', 'Casa inteligente'],
    ['cristal', 'Cristal atardecer']]
};

var ESTILOS_CLIMA = [['clasico', 'Clásico'], ['horas', 'Con próximas horas'], ['grande', 'Temperatura grande']];
var ESTILOS_ESTADO = [['barras', 'Barras'], ['anillos', 'Anillos'], ['degradadas', 'Barras degradadas gruesas'],
  ['numeros', 'Solo números grandes'], ['tarjetas', 'Tarjetas apiladas (gaming)']];
var METRICAS = [['cpu', 'CPU'], ['ram', 'RAM'], ['disco', 'Disco C:']];
var TIPOS_ACCESO = [['programa', 'Programa (.exe)'], ['carpeta', 'Carpeta'], ['url', 'Página web'], ['ajustes', 'Ajustes de Windows']];

var ACCIONES = [
  ['bloquear', 'Bloquear PC'],
  ['captura', 'Captura de pantalla'],
  ['pantalla', 'Apagar pantalla'],
  ['silencio', 'Silencio'],
  ['ajustes', 'Ajustes de Windows'],
  ['explorador', 'Explorador de archivos']
];
var ACCIONES_DEFECTO = ['bloquear', 'captura', 'pantalla'];

/* Tamaño, claves y opciones con que nace un cuadro de cada tipo. */
var NUEVOS = {
  hora_clima: [4, 8, {}, { formato24: false, mostrar_fecha: true, mostrar_clima: true }],
  reloj: [4, 3, {}, {}],
  clima: [4, 3, {}, {}],
  estado: [8, 3, {}, { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true }],
  medidor: [3, 4, { color: '#f7cb01' }, { metrica: 'cpu' }],
  grafica: [6, 4, {}, {}],
  acceso: [3, 2, { icono: '★', color: '#f7cb01', tipo_acceso: 'url', target: 'https://' }, {}],
  multimedia: [8, 3, {}, { volumen: true, silencio: true }],
  acciones: [4, 3, {}, { acciones: ACCIONES_DEFECTO }],
  texto: [4, 3, {}, { texto: '' }],
  calendario: [4, 5, {}, {}],
  recordatorios: [5, 5, {}, { texto: 'Primera tarea\nSegunda tarea' }],
  dona: [4, 3, {}, {}],
  escena: [4, 3, {}, {}]
};

/* La etiqueta de un tipo; un tipo desconocido se muestra tal cual. */
function etiquetaTipo(tipo) {
  for (var i = 0; i < TIPOS.length; i++) {
    if (TIPOS[i][0] === tipo) { return TIPOS[i][1]; }
  }
  return tipo || '';
}

function copiaProfunda(o) { return JSON.parse(JSON.stringify(o)); }

/* Un número al azar de 0 a maximo sin repetir un id ya usado en la lista. */
function idNuevo(base, maximo, lista, azar) {
  var usados = {};
  for (var i = 0; i < lista.length; i++) { usados[lista[i] && lista[i].id] = true; }
  var id;
  for (var n = 0; n < 1000; n++) {
    id = base + Math.floor(azar() * (maximo + 1));
    if (!usados[id]) { return id; }
  }
  return id;
}

/* Un cuadro nuevo de ese tipo, aún sin sitio en la rejilla. */
function nuevoWidget(tipo, lista, azar) {
  var d = NUEVOS[tipo] || [4, 3, {}, {}];
  var w = {
    id: idNuevo(tipo + '-', 999999, lista, azar || Math.random), tipo: tipo, nombre: etiquetaTipo(tipo),
    visible: true, x: 0, y: 0, w: d[0], h: d[1], opciones: copiaProfunda(d[3])
  };
  for (var k in d[2]) {
    if (Object.prototype.hasOwnProperty.call(d[2], k)) { w[k] = d[2][k]; }
  }
  return w;
}

/* La copia de un cuadro: todo en profundidad, con id y nombre propios; el sitio lo pone quien llama. */
function copiaWidget(w, lista, azar) {
  var c = copiaProfunda(w);
  c.id = idNuevo(String(w.id) + '-copia-', 99999, lista, azar || Math.random);
  c.nombre = (w.nombre || etiquetaTipo(w.tipo)) + ' copia';
  return c;
}

/* El valor de una opción, o el defecto si la clave no está (sea cual sea su valor). */
function opcion(w, clave, defecto) {
  var o = w.opciones && typeof w.opciones === 'object' ? w.opciones : {};
  return Object.prototype.hasOwnProperty.call(o, clave) ? o[clave] : defecto;
}

/* "a.exe, , b.exe" → ["a.exe", "b.exe"] */
function partirBuscar(texto) {
  return String(texto).split(',').map(function (s) { return s.trim(); }).filter(function (s) { return s !== ''; });
}

/* Las acciones marcadas, siempre en el orden de la tabla. */
function accionesEnOrden(marcadas) {
  return ACCIONES.map(function (a) { return a[0]; }).filter(function (k) { return marcadas.indexOf(k) >= 0; });
}

/* Un número entero de un campo; vacío, ilegible o 0 da el defecto. */
function leerEntero(texto, defecto) {
  var n = Math.trunc(parseFloat(texto));
  return isFinite(n) && n !== 0 ? n : defecto;
}

function leerDecimal(texto) {
  var n = parseFloat(texto);
  return isFinite(n) ? n : 0;
}

/* Un color de ajustes en la forma que acepta un selector de color (#rrggbb), o el defecto. */
function colorSelector(c, defecto) {
  return typeof c === 'string' && /^#[0-9a-fA-F]{6}$/.test(c) ? c.toLowerCase() : defecto;
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    TIPOS: TIPOS, SKINS: SKINS, FORMAS: FORMAS, ESTILOS: ESTILOS, ACCIONES: ACCIONES, NUEVOS: NUEVOS,
    etiquetaTipo: etiquetaTipo, copiaProfunda: copiaProfunda, idNuevo: idNuevo, nuevoWidget: nuevoWidget, copiaWidget: copiaWidget, opcion: opcion,
    partirBuscar: partirBuscar, accionesEnOrden: accionesEnOrden, leerEntero: leerEntero, leerDecimal: leerDecimal,
    colorSelector: colorSelector
  };
}
