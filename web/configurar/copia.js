// Tarjeta "Copia de seguridad": descargar los ajustes tal como los tiene la página y cargar una copia guardada.

function exportarCopia() {
  // Lo escrito y aún no leído también va en la copia, como iría al guardar.
  leerGeneral();
  var url = URL.createObjectURL(new Blob([textoCopia(cfg)], { type: 'application/json' }));
  var a = document.createElement('a');
  a.href = url;
  a.download = nombreCopia(new Date());
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  document.body.removeChild(a);
  // Revocarla en el acto puede cortar la descarga en Safari.
  setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  toast('Copia descargada: ' + a.download);
}

function importarCopia() {
  var campo = $('archivo-importar');
  var archivo = campo.files && campo.files[0];
  // Vaciado, el mismo archivo se puede volver a cargar.
  campo.value = '';
  if (!archivo) { return; }
  if (archivo.size > LIMITE_COPIA) {
    toast(TEXTO_NO_ES_COPIA);
    return;
  }
  var lector = new FileReader();
  lector.onload = function () {
    var copia = leerCopia(lector.result);
    if (!copia) {
      toast(TEXTO_NO_ES_COPIA);
      return;
    }
    leerGeneral();
    cfg = ponerCopia(copia, cfg);
    mostrarTodo();
    cambiado();
    toast('Copia cargada. Pulsa Guardar cambios para quedarte con ella.');
  };
  lector.onerror = function () { toast('No se pudo leer el archivo.'); };
  lector.readAsText(archivo);
}

function conectarCopia() {
  $('btn-exportar').addEventListener('click', exportarCopia);
  $('archivo-importar').addEventListener('change', importarCopia);
}
