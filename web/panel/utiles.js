// Reglas puras del panel, sin DOM: escapado, opciones, números, fechas, uptime, métricas y glifos del clima.
var MESES = ['enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio', 'julio', 'agosto', 'septiembre', 'octubre', 'noviembre', 'diciembre'];
var DIAS = ['domingo', 'lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado'];

function esc(s) {
  if (s === null || s === undefined) { return ''; }
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function opcion(w, nombre, defecto) {
  var o = w ? w.opciones : null;
  if (o && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, nombre)) { return o[nombre]; }
  return defecto;
}

function numero(v) {
  return typeof v === 'number' && isFinite(v) ? v : 0;
}

function redondear(v) {
  return Math.round(numero(v));
}

function esNumero(v) {
  return typeof v === 'number' && isFinite(v);
}

/* Los nombres de clase salen de ajustes: solo letras, dígitos, "_" y "-". */
function limpiarClase(s) {
  return String(s === null || s === undefined ? '' : s).replace(/[^A-Za-z0-9_-]/g, '');
}

function dos(n) { return (n < 10 ? '0' : '') + n; }

/* El día del reloj de la tableta como texto: cambia a medianoche. */
function claveDia(d) {
  return d.getFullYear() + '-' + dos(d.getMonth() + 1) + '-' + dos(d.getDate());
}

/* Volumen del estado: un entero de 0 a 100, o null cuando el PC no lo dice. */
function nivelVolumen(v) {
  return esNumero(v) ? Math.max(0, Math.min(100, Math.round(v))) : null;
}

function enteroPositivo(v, defecto) {
  return typeof v === 'number' && v > 0 ? Math.floor(v) : defecto;
}

function urlCSS(u) {
  return '"' + String(u).replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/[\n\r\f]/g, ' ') + '"';
}

function textoOpcion(w, nombre) {
  var t = opcion(w, nombre, '');
  return t === null || t === undefined ? '' : String(t);
}

function formatoUptime(seg) {
  if (!esNumero(seg) || seg <= 0) { return ''; }
  var dias = Math.floor(seg / 86400);
  var resto = seg - dias * 86400;
  var horas = Math.floor(resto / 3600);
  var minutos = Math.floor((resto - horas * 3600) / 60);
  var partes = [];
  if (dias) { partes.push(dias + (dias === 1 ? ' día' : ' días')); }
  if (horas) { partes.push(horas + ' h'); }
  partes.push(minutos + ' min');
  return 'PC encendido hace ' + partes.join(' ');
}

function datosMetricas(e) {
  var ramSub = esNumero(e.ram_total_gb) && e.ram_total_gb !== 0 ?
    numero(e.ram_usada_gb).toFixed(1) + ' de ' + e.ram_total_gb.toFixed(1) + ' GB' : 'Memoria';
  var discoSub = esNumero(e.disco_libre_gb) && e.disco_libre_gb !== 0 ? redondear(e.disco_libre_gb) + ' GB libres' : 'Almacenamiento';
  return {
    cpu: { valor: redondear(e.cpu) + ' %', p: e.cpu, sub: 'Procesador' },
    ram: { valor: redondear(e.ram_pct) + ' %', p: e.ram_pct, sub: ramSub },
    disco: { valor: redondear(e.disco_pct) + ' %', p: e.disco_pct, sub: discoSub },
    wifi: { valor: e.red ? String(e.red) : '—', p: e.red === 'Conectado' ? 92 : 8, sub: e.ip ? String(e.ip) : 'Red local' }
  };
}

function limitar(p) {
  return Math.max(0, Math.min(100, numero(p)));
}

function iconoClima(c) {
  if (!esNumero(c)) { return '🌧️'; }
  if (c === 0) { return '☀️'; }
  if (c <= 2) { return '⛅'; }
  if (c === 3) { return '☁️'; }
  if (c === 45 || c === 48) { return '🌫️'; }
  if (c >= 95) { return '⛈️'; }
  if (c >= 71 && c <= 77) { return '🌨️'; }
  return '🌧️';
}

/* Para que node cargue y pruebe estas reglas tal cual. */
if (typeof module !== 'undefined') {
  module.exports = { // eslint-disable-line no-undef
    MESES: MESES, DIAS: DIAS, esc: esc, opcion: opcion, numero: numero, redondear: redondear, esNumero: esNumero,
    limpiarClase: limpiarClase, dos: dos, claveDia: claveDia, nivelVolumen: nivelVolumen, enteroPositivo: enteroPositivo, urlCSS: urlCSS, textoOpcion: textoOpcion,
    formatoUptime: formatoUptime, datosMetricas: datosMetricas, limitar: limitar, iconoClima: iconoClima
  };
}
