// Reglas sin DOM del nombre en la red: el mismo saneado que hace el programa y la dirección que resulta.

/* "Mi_PC" → "mi-pc": minúsculas, y "-" por cada carácter fuera de a-z, 0-9 y "-"; '' si no queda letra ni cifra. */
function sanearNombreRed(texto) {
  var s = String(texto || '');
  var r = '';
  var alguna = false;
  for (var i = 0; i < s.length; i++) {
    var c = s.charAt(i);
    var cod = s.charCodeAt(i);
    // Un carácter fuera del plano básico son dos unidades UTF-16: un solo "-".
    if (cod >= 0xD800 && cod <= 0xDBFF && i + 1 < s.length) { i++; }
    if (c >= 'A' && c <= 'Z') { c = c.toLowerCase(); }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      r += c;
      alguna = true;
    } else {
      r += '-';
    }
  }
  return alguna ? r.slice(0, 63) : '';
}

/* La dirección del panel con ese nombre: "http://salon.local:8765"; '' si el nombre no vale. */
function direccionConNombre(nombre, puerto) {
  var n = sanearNombreRed(nombre);
  return n ? 'http://' + n + '.local:' + puerto : '';
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = { sanearNombreRed: sanearNombreRed, direccionConNombre: direccionConNombre };
}
