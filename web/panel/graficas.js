// Gráficas en lienzo del historial de CPU y memoria.
function dibujarLinea(ctx, serie, color, W, H) {
  var n = serie.length;
  if (n < 2) { return; }
  ctx.beginPath();
  for (var i = 0; i < n; i++) {
    var x = W * i / 59;
    var y = H - Math.min(100, serie[i]) / 100 * (H - 8) - 4;
    if (i === 0) { ctx.moveTo(x, y); } else { ctx.lineTo(x, y); }
  }
  ctx.strokeStyle = color;
  ctx.lineWidth = 2.5;
  ctx.lineJoin = 'round';
  ctx.stroke();
  ctx.lineTo(W * (n - 1) / 59, H);
  ctx.lineTo(0, H);
  ctx.closePath();
  ctx.globalAlpha = 0.16;
  ctx.fillStyle = color;
  ctx.fill();
  ctx.globalAlpha = 1;
}

function dibujarOnda(ctx, serie, color, W, H) {
  var n = serie.length;
  if (n < 2) { return; }
  var px = function (i) { return W * i / 59; };
  var py = function (i) { return H - Math.min(100, serie[i]) / 100 * (H - 14) - 7; };
  ctx.beginPath();
  ctx.moveTo(px(0), py(0));
  for (var j = 1; j <= n - 2; j++) {
    ctx.quadraticCurveTo(px(j), py(j), (px(j) + px(j + 1)) / 2, (py(j) + py(j + 1)) / 2);
  }
  ctx.lineTo(px(n - 1), py(n - 1));
  ctx.strokeStyle = color;
  ctx.lineWidth = 3;
  ctx.lineJoin = 'round';
  ctx.shadowColor = color;
  ctx.shadowBlur = 12;
  ctx.stroke();
  ctx.shadowBlur = 0;
}

/* Ancho y alto de dibujo de un lienzo a partir de [ancho, alto] de su padre por dentro del borde; null si no cabe. */
function tamanoGrafica(cv, medida) {
  var W = medida[0] - 40;
  var alto = medida[1];
  var a = parseFloat(cv.getAttribute('data-alto'));
  var H = isFinite(a) ? Math.max(36, alto * a / 100) : Math.max(60, alto - 96);
  return W < 60 ? null : [W, H];
}

/* Todas las medidas primero: cambiar el alto de un lienzo obligaría a maquetar antes de medir el siguiente. */
function medirGraficas() {
  var l = document.querySelectorAll('canvas[data-grafica]');
  return Array.prototype.map.call(l, function (cv) {
    var p = cv.parentNode;
    cv.medidaGrafica = p ? tamanoGrafica(cv, [p.clientWidth, p.clientHeight]) : null;
    return { cv: cv, t: cv.medidaGrafica };
  });
}

function ponerTamanoLienzo(cv, t) {
  ponerEstilo(cv, 'height', t[1] + 'px');
  ponerEstilo(cv, 'width', '100%');
}

/* Solo el tamaño en pantalla, sin tocar el mapa de bits (que se borraría): lo usa el ajuste antes de medir. */
function dimensionarGraficas() {
  medirGraficas().forEach(function (g) { if (g.t) { ponerTamanoLienzo(g.cv, g.t); } });
}

function dibujarGrafica(cv, acento, t) {
  var W = t[0], H = t[1];
  var bw = Math.round(W * 2), bh = Math.round(H * 2);
  if (cv.width !== bw) { cv.width = bw; }
  if (cv.height !== bh) { cv.height = bh; }
  ponerTamanoLienzo(cv, t);
  var ctx = cv.getContext('2d');
  ctx.setTransform(2, 0, 0, 2, 0, 0);
  ctx.clearRect(0, 0, W, H);
  ctx.strokeStyle = 'rgba(140,150,170,.25)';
  ctx.lineWidth = 1;
  for (var g = 1; g <= 3; g++) {
    ctx.beginPath();
    ctx.moveTo(0, H * g / 4);
    ctx.lineTo(W, H * g / 4);
    ctx.stroke();
  }
  var estilo = cv.getAttribute('data-estilo-grafica') || 'lineas';
  var cpu = historialCPU, i, v;
  if (estilo === 'barras') {
    var ranura = W / 60;
    for (i = 0; i < cpu.length; i++) {
      v = Math.min(100, cpu[i]) / 100 * (H - 8);
      ctx.fillStyle = i % 2 === 0 ? '#ff9f43' : acento;
      ctx.fillRect(i * ranura + 1, H - v, Math.max(2, ranura - 2), v);
    }
  } else if (estilo === 'barras_finas') {
    var r72 = W / 72, n = cpu.length;
    ctx.fillStyle = acento;
    for (i = 0; i < 72; i++) {
      var muestra = n ? cpu[Math.floor(i * n / 72)] : 0;
      v = Math.max(2, Math.min(100, muestra) / 100 * (H - 10));
      ctx.fillRect(i * r72 + 1, H - v, Math.max(1.5, r72 - 2.5), v);
    }
  } else if (estilo === 'ondas') {
    dibujarOnda(ctx, historialRAM, '#ff2fd0', W, H);
    dibujarOnda(ctx, cpu, acento, W, H);
  } else {
    dibujarLinea(ctx, historialRAM, '#ff9f43', W, H);
    dibujarLinea(ctx, cpu, acento, W, H);
  }
}

function dibujarGraficas() {
  var l = medirGraficas();
  if (!l.length) { return; }
  var acento = colorAcento();
  l.forEach(function (g) { if (g.t) { dibujarGrafica(g.cv, acento, g.t); } });
}

/* Con cada estado: el tamaño de un lienzo solo cambia con el ajuste, que lo vuelve a medir; aquí se usa el de
   entonces y no se lee nada de la maqueta. Un lienzo aún sin medir se mide. */
function redibujarGraficas() {
  var l = document.querySelectorAll('canvas[data-grafica]');
  if (!l.length) { return; }
  var sinMedir = Array.prototype.some.call(l, function (cv) { return cv.medidaGrafica === undefined; });
  if (sinMedir) {
    dibujarGraficas();
    return;
  }
  var acento = colorAcento();
  Array.prototype.forEach.call(l, function (cv) { if (cv.medidaGrafica) { dibujarGrafica(cv, acento, cv.medidaGrafica); } });
}
