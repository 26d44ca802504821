// Regla sin DOM del emparejamiento por QR: el código que trae el fragmento de la dirección (#…).

/* El código, o '' si el fragmento no trae uno: hexadecimal de 32 a 128 cifras. */
function codigoDelFragmento(fragmento) {
  var m = /^#([0-9a-fA-F]{32,128})$/.exec(typeof fragmento === 'string' ? fragmento : '');
  return m ? m[1].toLowerCase() : '';
}

if (typeof module !== 'undefined') {
  module.exports = { codigoDelFragmento: codigoDelFragmento }; // eslint-disable-line no-undef
}
