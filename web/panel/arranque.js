// Arranque: giro de pantalla, vuelta a la vista, botones de la cabecera y temporizadores.
function alRedimensionar() {
  var v = esVertical();
  if (ultimaVertical !== null && configActual && v !== ultimaVertical) { renderizar(); }
  ultimaVertical = v;
  ajustarCajones();
}

/* La tableta despertó o la pestaña volvió: reloj, estado y ajustes al momento, sin esperar al temporizador. */
function alVolver() {
  actualizarRelojes();
  cargarEstado();
  cargarPanel();
  if (Date.now() - canalClima.desde >= PERIODO_CLIMA) { cargarClima(); }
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
  document.addEventListener('visibilitychange', function () { if (!document.hidden) { alVolver(); } });
  window.addEventListener('pageshow', function (ev) { if (ev.persisted) { alVolver(); } });
  // Safari solo aplica :active en toques si hay algún oyente de touchstart.
  document.addEventListener('touchstart', function () {}, { passive: true });
  // Desde iOS 10 Safari no respeta user-scalable=no: un pellizco en el panel de la pared se cancela aquí.
  document.addEventListener('gesturestart', function (ev) { ev.preventDefault(); });
  document.addEventListener('touchmove', function (ev) {
    if (ev.touches && ev.touches.length > 1) { ev.preventDefault(); }
  }, { passive: false });
  conectarPantalla();
  window.addEventListener('hashchange', emparejarDesdeFragmento);
  if (!emparejarDesdeFragmento()) { cargarTodo(); }
  conectarMudanza();
  // Con el flujo abierto, el estado y los ajustes llegan solos; el clima se sigue pidiendo por si se perdió uno.
  setInterval(function () { if (!flujoAbierto) { cargarEstado(true); } }, PERIODO_ESTADO);
  setInterval(function () { cargarClima(true); }, PERIODO_CLIMA);
  setInterval(function () { if (!flujoAbierto) { cargarPanel(true); } }, PERIODO_PANEL);
}

arrancar();
