'use strict';
// Capturas de la página de configuración para revisar a ojo:
// node scripts/capturas_configurar.js [carpeta] [chromium|webkit]  (por defecto build/capturas/configurar)
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../tests/lib/servidor');
const { abrirChromium } = require('../tests/lib/chromium');
const { abrirWebKit } = require('../tests/lib/webkit');
const { esperar } = require('../tests/lib/esperar');
const { widget, cambiarConfig } = require('../tests/lib/panel');
const { abrirConfigurar } = require('../tests/lib/configurar');

/* Un cuadro de cada tipo, más uno oculto encima de la escena para ver cómo se dibuja. */
const MUESTRA = [
  widget('hora', 'hora_clima', 0, 0, 3, 4, { nombre: 'Hora y clima', opciones: { estilo: 'analogico' } }),
  widget('reloj', 'reloj', 3, 0, 3, 2, { nombre: 'Reloj' }),
  widget('clima', 'clima', 6, 0, 3, 2, { nombre: 'Clima', opciones: { estilo_clima: 'horas' } }),
  widget('estado', 'estado', 9, 0, 7, 2, { nombre: 'Estado del PC', opciones: { estilo: 'anillos', wifi: false } }),
  widget('medidor', 'medidor', 3, 2, 2, 2, { nombre: 'CPU', color: '#38bdf8', opciones: { estilo: 'aguja' } }),
  widget('grafica', 'grafica', 5, 2, 4, 2, { nombre: 'Gráfica', opciones: { estilo: 'ondas' } }),
  widget('acceso', 'acceso', 9, 2, 3, 2, { nombre: 'Navegador', icono: 'W', color: '#4ade80', tipo_acceso: 'programa', buscar: ['chrome.exe', 'firefox.exe'] }),
  widget('multi', 'multimedia', 12, 2, 4, 2, { nombre: 'Multimedia', opciones: { silencio: false } }),
  widget('acciones', 'acciones', 0, 4, 4, 3, { nombre: 'Acciones rápidas', opciones: { acciones: ['bloquear', 'silencio'] } }),
  widget('nota', 'texto', 4, 4, 3, 3, { nombre: 'Nota', opciones: { texto: 'Volver a las 5' } }),
  widget('cal', 'calendario', 7, 4, 3, 3, { nombre: 'Calendario' }),
  widget('rec', 'recordatorios', 10, 4, 3, 3, { nombre: 'Recordatorios', opciones: { texto: 'Comprar pan\nLlamar a mamá' } }),
  widget('dona', 'dona', 13, 4, 3, 3, { nombre: 'Dona' }),
  widget('escena', 'escena', 0, 7, 16, 4, { nombre: 'Escena', forma: 'sin_fondo', opciones: { estilo: 'hud' } }),
  widget('oculto', 'acceso', 2, 8, 3, 2, { nombre: 'Oculto', visible: false, icono: 'O', color: '#f87171' })
];

const ANCHOS = [['escritorio', 1280, 900], ['telefono', 390, 844]];
const SECCIONES = ['arriba', '#g-titulo', '#vista-previa', '#widget-0', '#widget-6', '#widget-13', '#acerca-de', '#restablecer'];

/* Lleva la sección a la parte de arriba de la ventana (o nada para "arriba"). */
function guionSeccion(sel) {
  return sel === 'arriba' ? 'window.scrollTo(0, 0);'
    : 'var el = document.querySelector(' + JSON.stringify(sel) + '); if (el) { window.scrollTo(0, el.getBoundingClientRect().top + window.pageYOffset - 70); }';
}

const nombreSeccion = (sel) => sel.replace(/^#/, '');

async function main() {
  const carpeta = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'capturas', 'configurar'));
  const cual = process.argv[3] || 'ambos';
  fs.mkdirSync(carpeta, { recursive: true });
  const servidor = await arrancarServidor();
  const disenos = [['fabrica', null], ['muestra', MUESTRA]];
  const poner = (widgets) => cambiarConfig(servidor, (c) => { c.widgets = widgets || []; });
  try {
    if (cual !== 'webkit') {
      const nav = await abrirChromium();
      for (const [diseno, widgets] of disenos) {
        await poner(widgets);
        for (const [ancho, w, h] of ANCHOS) {
          const p = await abrirConfigurar(nav, servidor.url, { ancho: w, alto: h });
          await p.waitForFunction(() => document.getElementById('acerca-version').textContent !== '…');
          for (const sel of SECCIONES) {
            if (diseno === 'fabrica' && sel === '#widget-13') continue;
            await p.evaluate(guionSeccion(sel));
            await p.waitForTimeout(150);
            await p.screenshot({ path: path.join(carpeta, ['chromium', diseno, ancho, nombreSeccion(sel)].join('-') + '.png') });
          }
          if (p.errores.length) console.log(diseno, ancho, p.errores);
          await p.close();
        }
      }
      // La pantalla del PIN (la carga contesta 401) y la zona de error con una sección rota.
      for (const [ancho, w, h] of ANCHOS) {
        const p = await abrirConfigurar(nav, servidor.url, {
          ancho: w, alto: h, esperar: false,
          antes: (pg) => pg.route('**/api/config', (r) => r.fulfill({ status: 401, contentType: 'application/json', body: '{"error":"sin_autorizar"}' }))
        });
        await p.waitForSelector('#pin-zona', { state: 'visible' });
        await p.fill('#pin-input', '48');
        await p.screenshot({ path: path.join(carpeta, 'chromium-pin-' + ancho + '.png') });
        await p.close();
      }
      const p = await abrirConfigurar(nav, servidor.url);
      await p.evaluate(() => { window.pintarWidgets = function () { throw new Error('prueba de sección rota'); }; mostrarTodo(); toast('Así se ve un aviso'); });
      await p.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await p.waitForTimeout(400);
      await p.screenshot({ path: path.join(carpeta, 'chromium-error-escritorio.png') });
      await p.close();
      await nav.cerrar();
    }
    if (cual !== 'chromium') {
      for (const [ancho, w, h] of ANCHOS) {
        const wk = await abrirWebKit(w, h);
        const s = wk.sesion;
        for (const [diseno, widgets] of disenos) {
          await poner(widgets);
          await s.get(servidor.url + 'configurar');
          await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden'), 10000, 'contenido');
          await s.executeScript('var st = document.createElement("style"); st.textContent = "*{transition:none !important}"; document.head.appendChild(st);');
          for (const sel of SECCIONES) {
            if (diseno === 'fabrica' && sel === '#widget-13') continue;
            await s.executeScript(guionSeccion(sel));
            await new Promise((r) => setTimeout(r, 200));
            fs.writeFileSync(path.join(carpeta, ['webkit', diseno, ancho, nombreSeccion(sel)].join('-') + '.png'), Buffer.from(await s.takeScreenshot(), 'base64'));
          }
        }
        await wk.cerrar();
      }
    }
  } finally {
    await servidor.cerrar();
  }
  console.log('capturas en ' + carpeta);
}

main().catch((e) => { console.error(e); process.exit(1); });
