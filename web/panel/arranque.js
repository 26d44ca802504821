// Arranque: giro de pantalla, botones de la cabecera y temporizadores.
function alRedimensionar() {
  var v = esVertical();
  if (ultimaVertical !== null && configActual && v !== ultimaVertical) { renderizar(); }
  ultimaVertical = v;
  dibujarGraficas();
  ajustarCajones();
  dibujarGraficas();
}

function arrancar() {
  token = leerAlmacen(CLAVE_TOKEN) || '';
  construirTeclado();
  VISTA_ESCENA = leerVistaEscena();
  modoTelefono = leerAlmacen(CLAVE_TELEFONO) === '1';
  setInterval(actualizarRelojes, 1000);
  $('btn-noche').addEventListener('click', function () { $('velo-noche').classList.toggle('activo'); });
  $('btn-telefono').addEventListener('click', function () {
    modoTelefono = !modoTelefono;
    guardarAlmacen(CLAVE_TELEFONO, modoTelefono ? '1' : '0');
    renderizar();
  });
  $('btn-configurar').addEventListener('click', function () { window.location.href = '/configurar'; });
  window.addEventListener('resize', alRedimensionar);
  // Safari solo aplica :active en toques si hay algún oyente de touchstart.
  document.addEventListener('touchstart', function () {}, { passive: true });
  window.addEventListener('hashchange', emparejarDesdeFragmento);
  if (!emparejarDesdeFragmento()) { cargarTodo(); }
  setInterval(cargarEstado, 3000);
  setInterval(cargarClima, 15 * 60 * 1000);
  setInterval(cargarPanel, 8000);
}

arrancar();
