'use strict';
// Contraste de cada texto contra lo que de verdad tiene detrás: una captura con el texto invisible (sus sombras quedan),
// otra con el texto, y en los píxeles donde difieren (los de las letras) el color del texto contra el de detrás.

/* Cada texto a la vista (letras o cifras): sus rectángulos, su color con la opacidad acumulada y si es grande. */
function textosVisibles() {
  const res = [];
  const andador = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const rgba = (t) => (t.match(/[\d.]+/g) || []).map(Number);
  for (let n = andador.nextNode(); n; n = andador.nextNode()) {
    if (!/[\p{L}\p{N}]/u.test(n.nodeValue)) continue;
    const el = n.parentElement;
    const s = getComputedStyle(el);
    if (s.visibility !== 'visible') continue;
    let opacidad = 1;
    for (let a = el; a; a = a.parentElement) opacidad *= Number(getComputedStyle(a).opacity);
    const svg = el instanceof SVGElement;
    const c = rgba(svg ? s.fill : (s.webkitTextFillColor || s.color));
    const alfa = (c.length > 3 ? c[3] : 1) * opacidad;
    if (c.length < 3 || alfa < 0.05) continue;
    const r = document.createRange();
    r.selectNodeContents(n);
    const rects = Array.from(r.getClientRects()).filter((b) => b.width >= 2 && b.height >= 2 && b.right > 0 && b.bottom > 0 &&
      b.left < innerWidth && b.top < innerHeight).map((b) => [b.left, b.top, b.width, b.height]);
    if (!rects.length) continue;
    const px = parseFloat(s.fontSize);
    const negrita = Number(s.fontWeight) >= 700;
    const ruta = [];
    for (let a = el; a && a !== document.body && ruta.length < 3; a = a.parentElement) {
      ruta.unshift(a.tagName.toLowerCase() + (a.id ? '#' + a.id : '') + (typeof a.className === 'string' && a.className ? '.' + a.className.trim().split(/\s+/).join('.') : ''));
    }
    res.push({ texto: n.nodeValue.trim().slice(0, 40), donde: ruta.join(' > '), color: [c[0], c[1], c[2], alfa], grande: px >= 24 || (px >= 18.66 && negrita), rects });
  }
  return res;
}

/* Con las dos capturas en lienzos: la razón de contraste que superan el 95 % de los píxeles de las letras de cada texto. */
async function medirEnCaptura(datos) {
  const lienzo = async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const l = document.createElement('canvas');
    l.width = img.width;
    l.height = img.height;
    l.getContext('2d').drawImage(img, 0, 0);
    return l.getContext('2d');
  };
  const ctx = await lienzo(datos.fondo);
  const ctxTexto = await lienzo(datos.texto);
  const img = ctx.canvas;
  const lin = (v) => {
    const x = v / 255;
    return x <= 0.04045 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
  };
  const lum = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  return datos.textos.map((t) => {
    const razones = [];
    const [cr, cg, cb, ca] = t.color;
    for (const [x, y, an, al] of t.rects) {
      const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
      const an2 = Math.min(img.width - x0, Math.ceil(an)), al2 = Math.min(img.height - y0, Math.ceil(al));
      if (an2 < 1 || al2 < 1) continue;
      const d = ctx.getImageData(x0, y0, an2, al2).data;
      const t = ctxTexto.getImageData(x0, y0, an2, al2).data;
      const letras = [];
      for (let i = 0; i < d.length; i += 4) {
        if (Math.abs(d[i] - t[i]) + Math.abs(d[i + 1] - t[i + 1]) + Math.abs(d[i + 2] - t[i + 2]) > 24) letras.push(i);
      }
      // Un texto casi del color de su fondo apenas cambia la captura: entonces cuenta todo su rectángulo.
      const pixeles = letras.length >= 12 ? letras : Array.from({ length: d.length / 4 }, (_, k) => k * 4);
      for (const i of pixeles) {
        const fondo = lum(d[i], d[i + 1], d[i + 2]);
        // El texto semitransparente se ve mezclado con su fondo.
        const texto = lum(cr * ca + d[i] * (1 - ca), cg * ca + d[i + 1] * (1 - ca), cb * ca + d[i + 2] * (1 - ca));
        razones.push((Math.max(fondo, texto) + 0.05) / (Math.min(fondo, texto) + 0.05));
      }
    }
    razones.sort((a, b) => a - b);
    const razon = razones.length ? razones[Math.floor(razones.length * 0.05)] : 21;
    return { texto: t.texto, donde: t.donde, grande: t.grande, razon: Math.round(razon * 100) / 100 };
  });
}

const OCULTAR = '*, *::before, *::after { color: transparent !important; -webkit-text-fill-color: transparent !important; caret-color: transparent !important; }' +
  ' svg text, svg tspan { fill: transparent !important; }';

/* Los textos de la página en Chromium con su contraste; el texto vuelve a verse al terminar. */
async function medirContraste(p) {
  const textos = await p.evaluate(textosVisibles);
  const texto = (await p.screenshot({ animations: 'disabled' })).toString('base64');
  const estilo = await p.addStyleTag({ content: OCULTAR });
  const fondo = (await p.screenshot({ animations: 'disabled' })).toString('base64');
  await estilo.evaluate((e) => e.remove());
  return p.evaluate(medirEnCaptura, { fondo, texto, textos });
}

/* Los que no llegan: 4,5 a 1, o 3 a 1 si el texto es grande. */
function bajos(medidas) {
  return medidas.filter((m) => m.razon < (m.grande ? 3 : 4.5)).map((m) => m.razon + ' ' + (m.grande ? 'grande ' : '') + m.donde + ' «' + m.texto + '»');
}

module.exports = { medirContraste, bajos };
