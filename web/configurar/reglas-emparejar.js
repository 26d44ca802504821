// Reglas sin DOM de la tarjeta "Conectar el iPad": qué direcciones se ofrecen, cómo se escriben y cuándo se renueva el código.

var CADA_EMPAREJAR = 5000;

/* Las direcciones que sirven en Safari, sin repetir: primero las IPv4. Una IPv6 con zona (fe80::1%eth0) no se puede escribir. */
function direccionesUtiles(lista) {
  var v4 = [];
  var v6 = [];
  (Array.isArray(lista) ? lista : []).forEach(function (d) {
    if (typeof d !== 'string') { return; }
    var ip = d.trim().replace(/^\[(.*)\]$/, '$1');
    if (/^\d{1,3}(\.\d{1,3}){3}$/.test(ip)) {
      if (v4.indexOf(ip) < 0) { v4.push(ip); }
    } else if (/^[0-9a-fA-F:.]+$/.test(ip) && ip.indexOf(':') >= 0) {
      if (v6.indexOf(ip) < 0) { v6.push(ip); }
    }
  });
  return v4.concat(v6);
}

/* El nombre del PC ("salon.local") va primero: sigue valiendo cuando el router le da otra IP. Sin IP no se ofrece. */
function direccionesConNombre(nombre, lista) {
  if (!lista.length || typeof nombre !== 'string' || !/^[a-z0-9-]{1,63}\.local$/.test(nombre)) { return lista; }
  return [nombre].concat(lista);
}

/* Lo que se escribe a mano en Safari: http://192.168.1.20:8765; una IPv6 va entre corchetes. */
function direccionPanel(ip, puerto) {
  var anfitrion = ip.indexOf(':') >= 0 ? '[' + ip + ']' : ip;
  return 'http://' + anfitrion + ':' + puerto;
}

/* La del QR lleva el código en el fragmento, que el navegador nunca envía en la petición. */
function direccionEmparejar(ip, puerto, codigo) {
  return direccionPanel(ip, puerto) + '/#' + codigo;
}

/* Cuándo volver a preguntar: cada pocos segundos (un iPad pudo gastar el código) y justo cuando vence. */
function esperaRenovar(venceEnMs) {
  var vence = typeof venceEnMs === 'number' && isFinite(venceEnMs) ? venceEnMs + 100 : CADA_EMPAREJAR;
  return Math.max(250, Math.min(CADA_EMPAREJAR, vence));
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    CADA_EMPAREJAR: CADA_EMPAREJAR, direccionesUtiles: direccionesUtiles, direccionesConNombre: direccionesConNombre,
    direccionPanel: direccionPanel,
    direccionEmparejar: direccionEmparejar, esperaRenovar: esperaRenovar
  };
}
