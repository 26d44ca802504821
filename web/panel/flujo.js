// Flujo de eventos: ajustes, estado, volumen y clima llegan solos mientras está abierto; si falla, vuelven los sondeos.
var flujo = null;
var flujoAbierto = false;  // llegó algún evento por la conexión de ahora: los sondeos de estado y ajustes paran
var flujoVigia = null;
var flujoReintento = null;
var flujoEspera = 0;
var volumenDelFlujo = null;  // el último evento "volumen" de la conexión de ahora
var SILENCIO_FLUJO = 20000;  // el estado llega cada 3 s; los comentarios de latido no se ven desde aquí
var ESPERA_FLUJO = 2000;
var ESPERA_MAX_FLUJO = 60000;

function abrirFlujo() {
  flujoReintento = null;
  if (flujo || VISTA_ESCENA || !window.EventSource) { return; }
  var es;
  try {
    es = new window.EventSource('/api/eventos');
  } catch (e) {
    programarFlujo();
    return;
  }
  flujo = es;
  volumenDelFlujo = null;
  vigilarFlujo();
  function oir(nombre, fn) {
    es.addEventListener(nombre, function (ev) {
      if (es !== flujo) { return; }
      var d = null;
      try { d = JSON.parse(ev.data); } catch (e) { return; }
      if (!d || typeof d !== 'object' || Array.isArray(d)) { return; }
      flujoAbierto = true;
      flujoEspera = ESPERA_FLUJO;
      vigilarFlujo();
      fn(d);
    });
  }
  oir('panel', function (d) {
    // Una respuesta de un sondeo que aún esté fuera traería los ajustes de antes.
    canalPanel.aplicado = canalPanel.numero;
    aplicarPanel(d);
  });
  oir('estado', function (d) {
    canalEstado.aplicado = canalEstado.numero;
    // Cada cambio del volumen llega como evento propio; un estado leído justo antes traería el de antes.
    if (volumenDelFlujo) {
      d.volumen = volumenDelFlujo.volumen;
      d.silencio = volumenDelFlujo.silencio;
    }
    estadoDeFlujo = true;
    aplicarEstado(d);
  });
  oir('volumen', function (d) {
    volumenDelFlujo = d;
    if (datosEstado) {
      datosEstado.volumen = d.volumen;
      datosEstado.silencio = d.silencio;
    }
    estadoDeFlujo = true;
    actualizarVolumenUI(d);
  });
  oir('clima', function (d) {
    canalClima.aplicado = canalClima.numero;
    aplicarClima(d);
  });
  // El navegador reintentaría solo y sin fin: aquí se corta, se vuelve a los sondeos y se reintenta con espera.
  es.onerror = function () { if (es === flujo) { caerFlujo(); } };
}

function vigilarFlujo() {
  if (flujoVigia) { clearTimeout(flujoVigia); }
  flujoVigia = setTimeout(function () {
    flujoVigia = null;
    caerFlujo();
  }, SILENCIO_FLUJO);
}

/* De vuelta a los sondeos al momento. El navegador no dice por qué falló: un sondeo normal lo dice, y un 401
   abre el PIN como siempre. */
function caerFlujo() {
  if (!flujo) { return; }
  try { flujo.close(); } catch (e) { /* ya cerrado */ }
  flujo = null;
  flujoAbierto = false;
  if (flujoVigia) {
    clearTimeout(flujoVigia);
    flujoVigia = null;
  }
  cargarEstado();
  cargarPanel();
  programarFlujo();
}

function programarFlujo() {
  if (flujoReintento) { return; }
  if (!flujoEspera) { flujoEspera = ESPERA_FLUJO; }
  flujoReintento = setTimeout(abrirFlujo, flujoEspera);
  flujoEspera = Math.min(flujoEspera * 2, ESPERA_MAX_FLUJO);
}

/* Tras entrar con el PIN o emparejar: si no hay flujo, se abre ya, sin esperar al reintento. */
function reabrirFlujo() {
  if (flujo) { return; }
  if (flujoReintento) {
    clearTimeout(flujoReintento);
    flujoReintento = null;
  }
  flujoEspera = 0;
  abrirFlujo();
}
