// Datos en vivo: relojes, estado del PC y clima escritos en sus atributos de enlace, sin rehacer marcado.
function actualizarRelojes() {
  var d = new Date();
  var h = d.getHours(), mi = d.getMinutes(), s = d.getSeconds();
  var t24 = dos(h) + ':' + dos(mi);
  var h12 = h % 12 === 0 ? 12 : h % 12;
  var t12 = h12 + ':' + dos(mi);
  var suf = h < 12 ? 'a. m.' : 'p. m.';
  todos('[data-reloj]', function (el) {
    if (el.getAttribute('data-reloj') === '24') {
      ponerTexto(el, t24);
      return;
    }
    var peq = el.querySelector('small');
    if (!peq || el.firstChild === peq) {
      el.textContent = '';
      el.appendChild(document.createTextNode(''));
      peq = document.createElement('small');
      el.appendChild(peq);
    }
    if (el.firstChild.nodeValue !== t12 + ' ') { el.firstChild.nodeValue = t12 + ' '; }
    ponerTexto(peq, suf);
  });
  var gh = (h % 12) * 30 + mi * 0.5 + s / 120;
  var gm = mi * 6 + s * 0.1;
  var gs = s * 6;
  todos('[data-aguja-h]', function (el) { ponerAtributo(el, 'transform', 'rotate(' + gh + ' 50 50)'); });
  todos('[data-aguja-m]', function (el) { ponerAtributo(el, 'transform', 'rotate(' + gm + ' 50 50)'); });
  todos('[data-aguja-s]', function (el) { ponerAtributo(el, 'transform', 'rotate(' + gs + ' 50 50)'); });
  todos('[data-reloj-ciudad]', function (el) {
    var off = parseInt(el.getAttribute('data-reloj-ciudad'), 10);
    if (!isFinite(off)) { off = 0; }
    var hc = (((h + off + 24) % 24) + 24) % 24;
    ponerTexto(el, dos(hc) + ':' + dos(mi));
  });
  var corta = d.getDate() + '-' + (d.getMonth() + 1) + '-' + d.getFullYear();
  var larga = DIAS[d.getDay()] + ' ' + d.getDate() + ' de ' + MESES[d.getMonth()];
  todos('[data-fecha-corta]', function (el) { ponerTexto(el, corta); });
  todos('[data-fecha]', function (el) { ponerTexto(el, larga); });
  renovarCalendarios(d);
}

/* Lo que se construyó con la fecha del render sigue al día sin esperar a otro render. */
function renovarCalendarios(d) {
  var hoy = claveDia(d);
  var cambio = false;
  todos('[data-calendario]', function (el) {
    if (el.getAttribute('data-calendario') === hoy) { return; }
    el.innerHTML = htmlMesCalendario(el.hasAttribute('data-solo-mes'), d);
    el.setAttribute('data-calendario', hoy);
    cambio = true;
  });
  // Otro mes puede tener una semana más: se ajusta de nuevo.
  if (cambio) { ajustarCajones(); }
}

/* Volumen y silencio del PC, si los dice. El deslizador no se toca mientras el dedo lo mueve ni con respuestas
   pedidas antes de que el PC confirmara el último nivel enviado. */
function actualizarVolumenUI(e) {
  // Por el flujo los eventos llegan en orden: solo se ignoran mientras una orden de audio está en camino.
  if (estadoDeFlujo ? volumenValidoDesde === Infinity : canalEstado.aplicado < volumenValidoDesde) { return; }
  var nivel = nivelVolumen(e.volumen);
  if (nivel !== null) {
    todos('input[data-volumen]', function (el) {
      if (el.arrastrando) { return; }
      if (el.value !== String(nivel)) { el.value = String(nivel); }
      var caja = el.parentNode;
      var etiqueta = caja ? caja.querySelector('.vol-valor') : null;
      if (etiqueta) { ponerTexto(etiqueta, nivel + ' %'); }
    });
  }
  if (typeof e.silencio !== 'boolean') { return; }
  var mudo = e.silencio;
  todos('[data-media="silencio"], [data-rapida="silencio"]', function (el) {
    if (el.classList.contains('silenciado') !== mudo) { el.classList.toggle('silenciado', mudo); }
    ponerAtributo(el, 'aria-pressed', mudo ? 'true' : 'false');
    var glifo = el.querySelector('.glifo-19');
    if (glifo) { ponerTexto(glifo, mudo ? '🔇' : '🔊'); }
  });
}

function actualizarEstadoUI() {
  if (!datosEstado) { return; }
  var e = datosEstado;
  var m = datosMetricas(e);
  // El acento se lee antes de escribir nada: leerlo después obligaría a recalcular los estilos.
  var segs = document.querySelectorAll('[data-seg]');
  var acento = segs.length ? colorAcento() : '';
  function de(el, attr) { var k = el.getAttribute(attr); return Object.prototype.hasOwnProperty.call(m, k) ? m[k] : null; }
  todos('[data-valor]', function (el) { var d = de(el, 'data-valor'); if (d) { ponerTexto(el, d.valor); } });
  todos('[data-barra]', function (el) {
    var d = de(el, 'data-barra');
    if (!d) { return; }
    var p = Math.round(limitar(d.p));
    ponerEstilo(el, 'transform', 'translateX(' + (p - 100) + '%)');
    // El degradado se estira sobre lo que se ve, como cuando el relleno medía eso.
    if (el.classList.contains('barra-degradado')) { ponerEstilo(el, 'backgroundSize', p + '% 100%'); }
  });
  todos('[data-anillo]', function (el) {
    var d = de(el, 'data-anillo');
    if (d) { ponerEstilo(el, 'strokeDashoffset', String(264 - 264 * limitar(d.p) / 100)); }
  });
  todos('[data-aguja-medidor]', function (el) {
    var d = de(el, 'data-aguja-medidor');
    if (d) { ponerAtributo(el, 'transform', 'rotate(' + (-90 + 180 * limitar(d.p) / 100) + ' 100 108)'); }
  });
  if (segs.length) {
    for (var i = 0; i < segs.length; i++) {
      var d = de(segs[i], 'data-seg');
      if (!d) { continue; }
      var encendidos = Math.round(28 * limitar(d.p) / 100);
      var idx = parseInt(segs[i].getAttribute('data-seg-i'), 10);
      ponerEstilo(segs[i], 'stroke', idx < encendidos ? acento : 'rgba(140,150,170,.30)');
    }
  }
  var arcos = document.querySelectorAll('[data-dona]');
  if (arcos.length) {
    var orden = ['cpu', 'ram', 'disco'];
    var suma = 0;
    orden.forEach(function (k) { suma += numero(m[k].p); });
    suma = Math.max(1, suma);
    var inicio = 0;
    orden.forEach(function (k) {
      var parte = 289 * numero(m[k].p) / suma;
      for (var j = 0; j < arcos.length; j++) {
        if (arcos[j].getAttribute('data-dona') !== k) { continue; }
        ponerAtributo(arcos[j], 'stroke-dasharray', Math.max(0, parte - 3) + ' 289');
        ponerAtributo(arcos[j], 'stroke-dashoffset', String(-inicio));
      }
      inicio += parte;
    });
  }
  todos('[data-sub]', function (el) { var d = de(el, 'data-sub'); if (d) { ponerTexto(el, d.sub); } });
  var up = formatoUptime(e.uptime_seg);
  todos('[data-uptime]', function (el) { ponerTexto(el, up); });
  actualizarVolumenUI(e);
}

/* Tras un fallo del clima, también lo que se dibuje después dice que no está, no "Cargando clima…". */
function actualizarClimaUI() {
  if (datosClima) { pintarClima(datosClima); }
  if (climaFallido) { todos('[data-clima-desc]', function (el) { ponerTexto(el, 'Clima no disponible'); }); }
}

function pintarClima(c) {
  var icono = iconoClima(c.codigo);
  var temp = redondear(c.temp) + ' °C';
  var desc = (c.descripcion ? String(c.descripcion) : '') + (esNumero(c.lluvia) ? '  •  Lluvia ' + redondear(c.lluvia) + ' %' : '');
  todos('[data-clima-icono]', function (el) { ponerTexto(el, icono); });
  todos('[data-clima-temp]', function (el) { ponerTexto(el, temp); });
  todos('[data-clima-ciudad]', function (el) { ponerTexto(el, c.ciudad ? String(c.ciudad) : ''); });
  todos('[data-clima-desc]', function (el) { ponerTexto(el, desc); });
  if (esNumero(c.min) && esNumero(c.max)) {
    var mm = 'Mín. ' + redondear(c.min) + ' °C    Máx. ' + redondear(c.max) + ' °C';
    todos('[data-clima-minmax]', function (el) { ponerTexto(el, mm); });
  }
  if (Array.isArray(c.horas)) {
    var html = '';
    c.horas.forEach(function (h) {
      h = h || {};
      html += '<div class="clima-hora"><div class="clima-hora-t">' + esc(h.hora) + '</div><div class="clima-hora-i">' + iconoClima(h.codigo) +
        '</div><div class="clima-hora-g">' + redondear(h.temp) + '°</div></div>';
    });
    todos('[data-clima-horas]', function (el) {
      // La tira solo se reconstruye cuando cambian las horas.
      if (el.getAttribute('data-horas-html') === html) { return; }
      el.innerHTML = html;
      el.setAttribute('data-horas-html', html);
    });
  }
  if (esNumero(c.humedad)) {
    var hv = 'Humedad ' + redondear(c.humedad) + ' %  •  Viento ' + redondear(c.viento) + ' km/h';
    todos('[data-clima-humedad]', function (el) { ponerTexto(el, hv); });
  }
}
