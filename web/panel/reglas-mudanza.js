// Reglas sin DOM de la mudanza al nombre del PC: cuándo toca, adónde se va y qué ajustes del panel viajan.

var CLAVE_MUDADO = 'vevodivuz_mudado';
var MUDANZA_CADA = 24 * 60 * 60 * 1000;
var MAX_AJUSTES_LLEVAR = 30;
var MAX_VALOR_LLEVAR = 2000;

/* Solo un panel abierto en una IP de la red se muda; en un nombre, en localhost o en el propio PC se queda. */
function debeMudarse(anfitrion) {
  var h = String(anfitrion || '').toLowerCase();
  if (/^\d{1,3}(\.\d{1,3}){3}$/.test(h)) { return h.indexOf('127.') !== 0; }
  var v6 = h.replace(/^\[(.*)\]$/, '$1');
  return v6.indexOf(':') >= 0 && /^[0-9a-f:.]+$/.test(v6) && v6 !== '::1';
}

/* "http://salon.local:8765" tal como lo da el programa, o '' si trae cualquier otra cosa. */
function direccionRedValida(d) {
  return typeof d === 'string' && /^http:\/\/[a-z0-9-]{1,63}\.local:\d{1,5}$/.test(d) ? d : '';
}

/* Las claves del panel que viajan: sus ajustes, nunca el token (cada dirección tiene el suyo) ni la marca de mudanza. */
function claveQueViaja(k) {
  return typeof k === 'string' && /^vevodivuz_[a-z0-9_]{1,40}$/.test(k) && k !== 'vevodivuz_token' && k !== CLAVE_MUDADO;
}

function ajustesQueViajan(todos) {
  var r = {};
  var n = 0;
  if (!todos || typeof todos !== 'object') { return r; }
  Object.keys(todos).sort().forEach(function (k) {
    var v = todos[k];
    if (n >= MAX_AJUSTES_LLEVAR || !claveQueViaja(k) || typeof v !== 'string' || v.length > MAX_VALOR_LLEVAR) { return; }
    r[k] = v;
    n++;
  });
  return r;
}

/* El código va en el fragmento, que el navegador nunca envía, con los ajustes detrás. */
function direccionMudanza(destino, codigo, ajustes) {
  var llevar = ajustesQueViajan(ajustes);
  var f = '#mudanza=' + codigo;
  if (Object.keys(llevar).length) { f += '&llevar=' + encodeURIComponent(JSON.stringify(llevar)); }
  return destino + '/' + f;
}

/* Lo que trae el fragmento de una mudanza, o null: el código y los ajustes que se pueden guardar. */
function fragmentoMudanza(fragmento) {
  var m = /^#mudanza=([0-9a-f]{32,128})(?:&llevar=([^&]*))?$/.exec(typeof fragmento === 'string' ? fragmento : '');
  if (!m) { return null; }
  var ajustes = {};
  if (m[2]) {
    try { ajustes = ajustesQueViajan(JSON.parse(decodeURIComponent(m[2]))); } catch (e) { ajustes = {}; }
  }
  return { codigo: m[1], ajustes: ajustes };
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    CLAVE_MUDADO: CLAVE_MUDADO, MUDANZA_CADA: MUDANZA_CADA, debeMudarse: debeMudarse, direccionRedValida: direccionRedValida,
    ajustesQueViajan: ajustesQueViajan, direccionMudanza: direccionMudanza, fragmentoMudanza: fragmentoMudanza
  };
}
