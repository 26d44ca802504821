// Estilo general: las tarjetas de las plantillas con su tira de muestra y aplicar una sobre la copia de los ajustes.

function accesosActuales() {
  return accesosDe(cfg.widgets);
}

function pintarPlantillas() {
  var cont = $('plantillas');
  if (!cont) { return; }
  cont.innerHTML = PLANTILLAS.map(function (pl, i) {
    var barras = '';
    for (var b = 0; b < 4; b++) {
      barras += '<span class="plantilla-barra"' + (b === 0 ? ' style="background:' + escapar(pl.acento) + '"' : '') + '></span>';
    }
    return '<div class="plantilla" data-plantilla="' + escapar(pl.id) + '">' +
      '<div class="plantilla-tira" style="background:' + escapar(pl.fondo) + '">' + barras + '</div>' +
      '<div class="plantilla-nombre">' + escapar(pl.nombre) + '</div>' +
      '<div class="plantilla-desc">' + escapar(pl.desc) + '</div>' +
      '<button type="button" class="btn btn-chico" data-aplicar="' + i + '">Aplicar estilo</button></div>';
  }).join('');
  Array.prototype.forEach.call(cont.querySelectorAll('[data-aplicar]'), function (b) {
    b.addEventListener('click', function () { aplicarPlantilla(PLANTILLAS[Number(b.getAttribute('data-aplicar'))]); });
  });
}

function aplicarPlantilla(pl) {
  if (!window.confirm('¿Aplicar el estilo general «' + pl.nombre + '»?\n\nCambia la skin, la distribución, las formas y los estilos ' +
    'de todos los widgets. Tus accesos directos, PIN y ciudad se conservan. Después pulsa Guardar cambios.')) { return; }
  // Lo escrito y aún no leído (título, ciudad, PIN…) se lee antes de tocar nada, para que sobreviva.
  leerGeneral();
  ponerPlantilla(cfg, pl, accesosActuales());
  seccion(function () { aplicarTema(); });
  seccion(function () { pintarSkins(); });
  seccion(function () { pintarGeneral(); });
  seccion(function () { pintarMinimapa(); });
  seccion(function () { pintarWidgets(); });
  cambiado();
  toast('Estilo «' + pl.nombre + '» aplicado. Pulsa Guardar cambios para verlo en el iPad.');
  window.scrollTo(0, 0);
}
