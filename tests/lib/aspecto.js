'use strict';
// Capturas fijas del panel (hora, estado, clima e historial siempre iguales) de cada piel y cada escena, y su comparación.
const path = require('node:path');
const { widget, cambiarConfig, responder, CLIMA } = require('./panel');
const { TEMA_ESCENA, ESTILOS_ESCENA } = require('../../web/panel/reglas-escena');

const CARPETA_REFERENCIAS = path.join(__dirname, '..', 'web', 'aspecto');
const PIELES = ['zunel', 'claro', 'azul', 'gaming', 'hud', 'verde', 'violeta', 'grafito', 'colores', 'cristal', 'negro', 'didoraziz', 'naranja'];
// Un martes a media mañana: las agujas, la fecha y el calendario salen siempre igual.
const HORA = new Date('2026-03-10T10:24:36Z');
const ESTADO = {
  cpu: 37, ram_pct: 62, ram_usada_gb: 9.9, ram_total_gb: 16, disco_pct: 48, disco_libre_gb: 250, uptime_seg: 93784,
  red: 'Conectado', ip: '192.168.1.20', version: '0.12.2'
};
// Tres minutos de historial con subidas y bajadas, para que las gráficas tengan forma.
const HISTORIAL_CPU = Array.from({ length: 60 }, (_, i) => Math.round(40 + 30 * Math.sin(i / 5) + (i % 7) * 3));
const HISTORIAL_RAM = Array.from({ length: 60 }, (_, i) => Math.round(60 + 10 * Math.cos(i / 8)));

const FORMAS = ['redondeada', 'cuadrada', 'pildora', 'circular', 'hexagonal', 'cristal', 'neon', 'recortada', 'sin_fondo']
  .map((f, i) => widget('f-' + f, 'acceso', (i % 4) * 4, Math.floor(i / 4) * 3, 4, 3,
    { nombre: f, icono: f.slice(0, 2).toUpperCase(), color: '#60a5fa', forma: f, opciones: { estilo: ['tarjeta', 'circular', 'icono', 'pildora'][i % 4] } }))
  .concat([widget('f-medidor', 'medidor', 4, 8, 4, 3, { forma: 'neon', color: '#ff7a1a', opciones: { metrica: 'ram' } }),
    widget('f-multi', 'multimedia', 8, 8, 8, 3, { forma: 'recortada', opciones: { silencio: false } })]);

const MUESTRARIO = [
  widget('reloj-an', 'reloj', 0, 0, 3, 5, { opciones: { estilo: 'analogico' } }),
  widget('reloj-ci', 'reloj', 3, 0, 3, 3, { opciones: { estilo: 'circular', formato24: true } }),
  widget('clima', 'clima', 6, 0, 4, 3, { opciones: { estilo_clima: 'horas', mostrar_humedad: true } }),
  widget('tarjetas', 'estado', 10, 0, 6, 5, { opciones: { estilo: 'tarjetas' } }),
  widget('anillos', 'estado', 3, 3, 7, 3, { opciones: { estilo: 'anillos' } }),
  widget('degradadas', 'estado', 0, 5, 5, 3, { opciones: { estilo: 'degradadas', wifi: false } }),
  widget('numeros', 'estado', 10, 5, 6, 2, { opciones: { estilo: 'numeros' } }),
  widget('seg', 'medidor', 5, 6, 2, 3, { opciones: { estilo: 'segmentos' } }),
  widget('aguja', 'medidor', 7, 6, 3, 3, { opciones: { estilo: 'aguja', metrica: 'ram' } }),
  widget('grad', 'medidor', 10, 7, 2, 2, { opciones: { estilo: 'degradado', metrica: 'disco' } }),
  widget('barra', 'medidor', 12, 7, 2, 2, { opciones: { estilo: 'barra', metrica: 'ram' } }),
  widget('numero', 'medidor', 14, 7, 2, 2, { opciones: { estilo: 'numero' } }),
  widget('dona', 'dona', 0, 8, 4, 3),
  widget('grafica', 'grafica', 4, 9, 4, 2, { opciones: { estilo: 'ondas' } }),
  widget('cal', 'calendario', 8, 9, 2, 2),
  widget('rec', 'recordatorios', 10, 9, 3, 2, { opciones: { texto: 'Comprar pan\nLlamar a mamá' } }),
  widget('nota', 'texto', 13, 9, 3, 2, { nombre: 'Nota', opciones: { texto: 'Volver a las 5\nRegar las plantas' } })
];

const EXTRAS = [
  { id: 'extra-1', tipo: 'acceso', nombre: 'Navegador', icono: 'NA', color: '#60a5fa', l: 40, t: 40, w: 18, h: 12 },
  { id: 'extra-2', tipo: 'reloj', nombre: 'Hora', l: 60, t: 40, w: 18, h: 20 }
];

function escena(estilo, opciones) {
  return [widget('escena-' + estilo, 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: Object.assign({ estilo }, opciones || {}) })];
}

/* { nombre, ancho, alto, tema, widgets }; widgets null: la disposición de fábrica. */
function casosAspecto() {
  const l = PIELES.map((t) => ({ nombre: 'piel-' + t, ancho: 1024, alto: 768, tema: t, widgets: null }));
  l.push({ nombre: 'fabrica-vertical', ancho: 768, alto: 1024, tema: 'zunel', widgets: null });
  l.push({ nombre: 'cristal-vertical', ancho: 768, alto: 1024, tema: 'cristal', widgets: null });
  l.push({ nombre: 'formas', ancho: 1024, alto: 768, tema: 'zunel', widgets: FORMAS });
  l.push({ nombre: 'formas-colores', ancho: 1024, alto: 768, tema: 'colores', widgets: FORMAS });
  l.push({ nombre: 'muestrario-cristal', ancho: 1024, alto: 768, tema: 'cristal', widgets: MUESTRARIO });
  l.push({ nombre: 'muestrario-violeta', ancho: 1024, alto: 768, tema: 'violeta', widgets: MUESTRARIO });
  for (const e of ESTILOS_ESCENA) {
    l.push({ nombre: 'escena-' + e + '-apaisado', ancho: 1024, alto: 768, tema: TEMA_ESCENA[e], widgets: escena(e, { extras: EXTRAS }) });
    l.push({ nombre: 'escena-' + e + '-vertical', ancho: 768, alto: 1024, tema: TEMA_ESCENA[e], widgets: escena(e) });
  }
  return l;
}

/* Guarda la disposición de fábrica del servidor recién arrancado, para volver a ella en los casos que la usan. */
async function preparar(servidor) {
  const r = await servidor.pedir('GET', '/api/config');
  return { servidor, fabrica: r.json.widgets };
}

/* La captura PNG de un caso en Chromium, con el reloj parado: ningún temporizador corre. */
async function capturar(nav, prep, caso) {
  await cambiarConfig(prep.servidor, (c) => {
    c.tema = caso.tema;
    c.widgets = caso.widgets || prep.fabrica;
    c.orientacion = '';
    c.acento = '';
    c.fondo_imagen = '';
  });
  const p = await nav.pagina(caso.ancho, caso.alto);
  try {
    // El reloj queda parado en HORA: ni las agujas ni los sondeos se mueven mientras se mira.
    await p.clock.install({ time: HORA.getTime() - 1000 });
    await p.clock.pauseAt(HORA);
    await p.addInitScript(() => localStorage.setItem('vevodivuz_telefono', '0'));
    // Sin flujo de eventos: el estado que se ve es el de la prueba, no el del PC que la corre.
    await p.addInitScript(() => { window.EventSource = undefined; });
    await responder(p, '/api/clima', { cuerpo: CLIMA });
    await responder(p, '/api/estado', { cuerpo: ESTADO });
    await p.goto(prep.servidor.url);
    await p.waitForFunction(() => configActual !== null && datosEstado !== null && datosClima !== null);
    // Con las fuentes y las imágenes ya cargadas, un render desde cero: el ajuste no depende de qué llegó antes.
    await p.evaluate(() => (document.fonts ? document.fonts.ready : null));
    await p.evaluate(() => new Promise((r) => { if (document.readyState === 'complete') r(); else window.addEventListener('load', r); }));
    await p.evaluate(([cpu, ram]) => {
      historialCPU = cpu.slice();
      historialRAM = ram.slice();
      renderizar();
      ajustarCajones();
    }, [HISTORIAL_CPU, HISTORIAL_RAM]);
    if (p.errores.length) throw new Error(caso.nombre + ': ' + p.errores.join('; '));
    return await p.screenshot({ animations: 'disabled', caret: 'hide' });
  } finally {
    await p.close();
  }
}

/* Parte de píxeles que difieren entre dos PNG del mismo tamaño: un píxel cuenta si algún canal se aleja más de
   `umbral` (el ruido del suavizado de bordes no cuenta). Se decodifican en una página en blanco. */
async function diferencia(nav, a, b, umbral) {
  const p = await nav.pagina(64, 64);
  try {
    return await p.evaluate(async ([da, db, u]) => {
      const leer = (d) => new Promise((res, rej) => {
        const img = new Image();
        img.onload = () => res(img);
        img.onerror = rej;
        img.src = 'data:image/png;base64,' + d;
      });
      const [ia, ib] = await Promise.all([leer(da), leer(db)]);
      if (ia.width !== ib.width || ia.height !== ib.height) return { parte: 1, tam: [ia.width, ia.height, ib.width, ib.height] };
      const px = (img) => {
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const x = c.getContext('2d');
        x.drawImage(img, 0, 0);
        return x.getImageData(0, 0, c.width, c.height).data;
      };
      const pa = px(ia), pb = px(ib);
      let n = 0;
      for (let i = 0; i < pa.length; i += 4) {
        if (Math.abs(pa[i] - pb[i]) > u || Math.abs(pa[i + 1] - pb[i + 1]) > u || Math.abs(pa[i + 2] - pb[i + 2]) > u) n++;
      }
      return { parte: n / (pa.length / 4), distintos: n };
    }, [a.toString('base64'), b.toString('base64'), umbral]);
  } finally {
    await p.close();
  }
}

module.exports = { PIELES, MUESTRARIO, FORMAS, EXTRAS, escena, CARPETA_REFERENCIAS, casosAspecto, preparar, capturar, diferencia, HORA, ESTADO, HISTORIAL_CPU, HISTORIAL_RAM };
