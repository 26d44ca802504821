// Emparejar con el QR del PC o al mudarse a su nombre: el código del fragmento hace de PIN una sola vez y se borra de la dirección.

var TEXTO_CODIGO_GASTADO = 'Este código QR ya se usó o caducó: escribe el PIN.';

/* Si la dirección trae un código, entra con él y luego carga; si no, devuelve false y no hace nada. */
function emparejarDesdeFragmento() {
  var codigo = codigoDelFragmento(window.location.hash);
  var mudanza = codigo ? null : fragmentoMudanza(window.location.hash);
  if (mudanza) { codigo = mudanza.codigo; }
  if (!codigo) { return false; }
  // Se quita antes de la respuesta: ni un fallo deja el código en la barra ni en el historial.
  try {
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
  } catch (e) { /* sin history: el código ya no sirve después de usarlo */ }
  pedir('POST', '/api/login', { pin: codigo }, function (d) {
    // Los ajustes traídos solo se guardan si el programa aceptó el código: un enlace cualquiera no los cambia.
    if (mudanza) { guardarAjustesTraidos(mudanza.ajustes); }
    entrarConToken(d);
  }, function (d, estado) {
    var motivo = estado === 401 ? TEXTO_CODIGO_GASTADO : (d && d.mensaje) || 'No se pudo conectar.';
    // Un iPad ya emparejado sigue entrando con su token; solo sin él se ve el PIN, con el motivo.
    pedir('GET', '/api/estado', null, cargarTodo, function (d2, estado2) {
      if (estado2 === 401) { $('pin-error').textContent = motivo; }
      cargarTodo();
    });
  });
  return true;
}
