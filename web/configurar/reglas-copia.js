// Reglas sin DOM de la copia de seguridad: el nombre del archivo, su texto y qué archivo se acepta como copia.

// Lo mismo que admite el programa al guardar: una copia mayor no podría guardarse.
var LIMITE_COPIA = 1048576;
var TEXTO_NO_ES_COPIA = 'Este archivo no es una copia de la configuración de ZUNEL Vizi.';

/* "zunel-vizi-2026-12-16.json", con la fecha del reloj del PC. */
function nombreCopia(fecha) {
  function dos(n) { return (n < 10 ? '0' : '') + n; }
  return 'zunel-vizi-' + fecha.getFullYear() + '-' + dos(fecha.getMonth() + 1) + '-' + dos(fecha.getDate()) + '.json';
}

function textoCopia(ajustes) {
  return JSON.stringify(ajustes, null, 2) + '\n';
}

function esObjeto(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

/* Los ajustes que trae el texto de un archivo, o null si no es una copia: un objeto JSON con su lista de cuadros. */
function leerCopia(texto) {
  var d;
  try { d = JSON.parse(String(texto).replace(/^\uFEFF/, '')); } catch (e) { return null; }
  if (!esObjeto(d) || !Array.isArray(d.widgets)) { return null; }
  for (var i = 0; i < d.widgets.length; i++) {
    if (!esObjeto(d.widgets[i])) { return null; }
  }
  return d;
}

/* La copia pasa a ser los ajustes, salvo el puerto, el PIN y el nombre en la red, que son los de este PC. */
function ponerCopia(copia, actual) {
  ['puerto', 'pin', 'nombre_red'].forEach(function (k) {
    if (Object.prototype.hasOwnProperty.call(actual, k)) {
      copia[k] = actual[k];
    } else {
      delete copia[k];
    }
  });
  return copia;
}

if (typeof module !== 'undefined') {
  // eslint-disable-next-line no-undef
  module.exports = {
    LIMITE_COPIA: LIMITE_COPIA, TEXTO_NO_ES_COPIA: TEXTO_NO_ES_COPIA, nombreCopia: nombreCopia, textoCopia: textoCopia,
    leerCopia: leerCopia, ponerCopia: ponerCopia
  };
}
