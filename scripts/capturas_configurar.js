'use strict';
// Capturas de la página de configuración para revisar a ojo:
// node scripts/capturas_configurar.js [carpeta] [chromium|webkit] [filtro]  (por defecto build/capturas/configurar;
// el filtro "pagina", "plantillas", "editor", "emparejar", "tabletas" o "foco" deja solo ese grupo)
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../tests/lib/servidor');
const { abrirChromium } = require('../tests/lib/chromium');
const { abrirWebKit } = require('../tests/lib/webkit');
const { esperar } = require('../tests/lib/esperar');
const { widget, cambiarConfig } = require('../tests/lib/panel');
const { abrirConfigurar, abrirEditor, esperarMarco } = require('../tests/lib/configurar');
const { abrirIntermediario } = require('../tests/lib/intermediario');
const { simularTabletas } = require('../tests/lib/tabletas');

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
const SECCIONES = ['arriba', '#g-titulo', '#g-inicio', '#estilo-general', '#vista-previa', '#widget-0', '#widget-6', '#widget-13', '#copia', '#acerca-de', '#restablecer'];

/* Lleva la sección a la parte de arriba de la ventana (o nada para "arriba"). */
function guionSeccion(sel) {
  return sel === 'arriba' ? 'window.scrollTo(0, 0);'
    : 'var el = document.querySelector(' + JSON.stringify(sel) + '); if (el) { window.scrollTo(0, el.getBoundingClientRect().top + window.pageYOffset - 70); }';
}

const nombreSeccion = (sel) => sel.replace(/^#/, '');

/* Diez accesos directos para ver dónde los deja cada plantilla. */
const ACCESOS = Array.from({ length: 10 }, (_, i) => widget('acc-' + i, 'acceso', (i % 5) * 3, 3 + Math.floor(i / 5) * 2, 3, 2,
  { nombre: ['Correo', 'Navegador', 'Música', 'Fotos', 'Descargas', 'Notas', 'Juegos', 'Cámara', 'Mapas', 'Chat'][i], icono: String.fromCharCode(65 + i), color: '#38bdf8' }));

/* Una escena con cajas movidas, una quitada y dos añadidas, para ver el editor con de todo. */
const ESCENA = widget('esc', 'escena', 0, 0, 16, 11, {
  nombre: 'Escena', forma: 'sin_fondo',
  opciones: {
    estilo: 'gaming', cajas: { 7: { l: 62, t: 10, w: 30, h: 22 } }, ocultas: [3],
    extras: [{ id: 'extra-1', tipo: 'acceso', nombre: 'Correo', visible: true, l: 33, t: 70, w: 16, h: 16, icono: 'C', color: '#f7cb01', tipo_acceso: 'url', target: 'https://' },
      { id: 'extra-2', tipo: 'texto', nombre: 'Nota', visible: true, l: 52, t: 70, w: 16, h: 16, opciones: { texto: 'Hola' } }]
  }
});

const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

/* Cada plantilla aplicada desde la página, guardada y dibujada en el panel de una tableta horizontal. */
async function plantillasChromium(nav, servidor, carpeta) {
  await cambiarConfig(servidor, (c) => { c.widgets = ACCESOS; c.orientacion = 'auto'; c.pin = ''; });
  const p = await abrirConfigurar(nav, servidor.url, { ancho: 1280, alto: 900 });
  await p.evaluate(() => { document.getElementById('estilo-general').scrollIntoView(); });
  await p.screenshot({ path: path.join(carpeta, 'chromium-plantillas-tarjetas.png') });
  const ids = await p.evaluate(() => PLANTILLAS.map((pl) => pl.id));
  for (let i = 0; i < ids.length; i++) {
    await p.click(`#plantillas [data-aplicar="${i}"]`);
    if (i === 0) await p.screenshot({ path: path.join(carpeta, 'chromium-plantilla-aplicada.png') });
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    const panel = await nav.pagina(1024, 768);
    await panel.goto(servidor.url);
    await panel.waitForFunction(() => typeof datosEstado !== 'undefined' && datosEstado && document.querySelectorAll('#rejilla > .widget').length > 0);
    await panel.waitForTimeout(700);
    await panel.screenshot({ path: path.join(carpeta, 'chromium-plantilla-' + ids[i] + '-panel.png') });
    if (panel.errores.length) console.log(ids[i], panel.errores);
    await panel.close();
  }
  await p.close();
}

/* El editor en horizontal y en vertical, con una caja quitada, y el aviso de una caja añadida encima. */
async function editorChromium(nav, servidor, carpeta) {
  await cambiarConfig(servidor, (c) => { c.widgets = [ESCENA]; c.orientacion = 'auto'; c.pin = ''; });
  for (const [nombre, w, h] of [['escritorio', 1280, 900], ['ipad', 1024, 768], ['ipad-vertical', 768, 1024]]) {
    const p = await abrirConfigurar(nav, servidor.url, { ancho: w, alto: h });
    await abrirEditor(p, 0);
    await p.waitForTimeout(500);
    await p.screenshot({ path: path.join(carpeta, 'chromium-editor-' + nombre + '-horizontal.png') });
    await p.click('#ed-orientacion');
    await esperarMarco(p);
    await p.waitForTimeout(500);
    await p.screenshot({ path: path.join(carpeta, 'chromium-editor-' + nombre + '-vertical.png') });
    if (nombre === 'escritorio') {
      await p.click('#ed-orientacion');
      await esperarMarco(p);
      await p.selectOption('#ed-tipo', 'estado');
      await p.click('#ed-agregar');
      await esperarMarco(p);
      await p.waitForTimeout(500);
      await p.screenshot({ path: path.join(carpeta, 'chromium-editor-agregada.png') });
    }
    if (p.errores.length) console.log('editor', nombre, p.errores);
    await p.close();
  }
}

/* "Conectar el iPad" con el nombre y varias direcciones, con un nombre largo y sin red (la ruta simulada), y el aviso
   de un archivo que no es una copia. */
async function emparejarChromium(nav, servidor, carpeta) {
  const casos = [['varias', ['192.168.1.20', '10.0.0.7', 'fd00::5'], 'salon.local'],
    ['nombre-largo', ['192.168.1.20'], 'ordenador-del-estudio-de-la-planta-de-arriba-2.local'], ['sin-red', [], 'salon.local']];
  for (const [ancho, w, h] of ANCHOS) {
    for (const [caso, direcciones, nombre] of casos) {
      const p = await abrirConfigurar(nav, servidor.url, {
        ancho: w, alto: h,
        antes: (pg) => pg.route('**/api/emparejar', (r) => r.fulfill({
          status: 200, contentType: 'application/json',
          body: JSON.stringify({ codigo: 'a'.repeat(32), direcciones, nombre_red: nombre, pin: '4826', puerto: 8765, vence_en_ms: 600000 })
        }))
      });
      await p.waitForSelector('#emparejar', { state: 'visible' });
      await p.screenshot({ path: path.join(carpeta, 'chromium-emparejar-' + caso + '-' + ancho + '.png') });
      await p.close();
    }
    const p = await abrirConfigurar(nav, servidor.url, { ancho: w, alto: h });
    await p.evaluate(guionSeccion('#copia'));
    await p.setInputFiles('#archivo-importar', { name: 'foto.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('no es json') });
    await p.waitForFunction(() => document.getElementById('toast').classList.contains('visible'));
    await p.waitForTimeout(300);
    await p.screenshot({ path: path.join(carpeta, 'chromium-copia-rechazada-' + ancho + '.png') });
    if (p.errores.length) console.log('copia', ancho, p.errores);
    await p.close();
  }
}

/* "Tabletas emparejadas" con su lista y vacía, y "Conectar el iPad" con el PIN bloqueado; las rutas, simuladas por un
   intermediario para que sirva igual en los dos navegadores. */
const CASOS_TABLETAS = [['tabletas-lista', '#tabletas', false], ['tabletas-vacia', '#tabletas', false], ['emparejar-pin-bloqueado', '#emparejar', true]];

/* nav: el Chromium ya abierto; sin él, WebKit. */
async function tabletasEn(nav, servidor, carpeta) {
  const navegador = nav ? 'chromium' : 'webkit';
  const estado = { caso: CASOS_TABLETAS[0] };
  const intermediario = await abrirIntermediario(servidor.puerto, {
    responder: (p) => {
      if (p.ruta === '/api/emparejar') {
        return { cuerpo: { codigo: 'a'.repeat(32), direcciones: ['192.168.1.20'], pin: '4826', puerto: 8765, vence_en_ms: 600000, pin_bloqueado: estado.caso[2] } };
      }
      if (p.ruta !== '/api/tabletas') return null;
      const sim = simularTabletas();
      if (estado.caso[0] === 'tabletas-vacia') sim.lista = [];
      return sim.responder(p.metodo, p.cuerpo);
    }
  });
  try {
    for (const [ancho, w, h] of ANCHOS) {
      for (const caso of CASOS_TABLETAS) {
        estado.caso = caso;
        const archivo = path.join(carpeta, navegador + '-' + caso[0] + '-' + ancho + '.png');
        const listo = 'return !document.getElementById("tabletas").hidden && !document.getElementById("emparejar").hidden;';
        if (nav) {
          const p = await abrirConfigurar(nav, intermediario.url, { ancho: w, alto: h });
          await p.waitForFunction('(function () {' + listo + '})()');
          await p.evaluate(guionSeccion(caso[1]));
          await p.waitForTimeout(200);
          await p.screenshot({ path: archivo });
          if (p.errores.length) console.log('tabletas', caso[0], ancho, p.errores);
          await p.close();
        } else {
          const wk = await abrirWebKit(w, h);
          const s = wk.sesion;
          await s.get(intermediario.url + 'configurar');
          await esperar(() => s.executeScript(listo), 10000, 'tarjetas');
          await s.executeScript(guionSeccion(caso[1]));
          await pausa(300);
          fs.writeFileSync(archivo, Buffer.from(await s.takeScreenshot(), 'base64'));
          await wk.cerrar();
        }
      }
    }
  } finally {
    await intermediario.cerrar();
  }
}

async function plantillasWebKit(servidor, carpeta) {
  const wk = await abrirWebKit(1024, 768);
  const s = wk.sesion;
  try {
    for (const id of ['zunel', 'gaming', 'hud', 'didoraziz', 'violeta', 'naranja', 'colores', 'cristal', 'claro', 'azul', 'negro']) {
      await cambiarConfig(servidor, (c) => { c.widgets = ACCESOS; c.orientacion = 'auto'; c.pin = ''; });
      await s.get(servidor.url + 'configurar');
      await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden'), 10000, 'contenido');
      await s.executeScript('var id = arguments[0]; window.confirm = function () { return true; }; aplicarPlantilla(PLANTILLAS.filter(function (p) { return p.id === id; })[0]); guardar();', id);
      await esperar(() => s.executeScript('return document.getElementById("estado-guardar").textContent === "Guardado"'), 10000, 'guardado');
      await s.get(servidor.url);
      await esperar(() => s.executeScript('return datosEstado !== null && document.querySelectorAll("#rejilla > .widget").length > 0'), 10000, 'panel');
      await pausa(800);
      fs.writeFileSync(path.join(carpeta, 'webkit-plantilla-' + id + '-panel.png'), Buffer.from(await s.takeScreenshot(), 'base64'));
    }
  } finally {
    await wk.cerrar();
  }
}

async function editorWebKit(servidor, carpeta) {
  await cambiarConfig(servidor, (c) => { c.widgets = [ESCENA]; c.orientacion = 'auto'; c.pin = ''; });
  const wk = await abrirWebKit(1024, 768);
  const s = wk.sesion;
  const listo = () => esperar(() => s.executeScript('var m = document.getElementById("ed-marco"); ' +
    'return !!(editor && editor.listo && m.contentDocument && editor.escena.ownerDocument === m.contentDocument);'), 10000, 'marco');
  try {
    await s.get(servidor.url + 'configurar');
    await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden'), 10000, 'contenido');
    await s.executeScript('abrirEditorEscena(cfg.widgets[0]);');
    await listo();
    await pausa(800);
    fs.writeFileSync(path.join(carpeta, 'webkit-editor-ipad-horizontal.png'), Buffer.from(await s.takeScreenshot(), 'base64'));
    await s.executeScript('document.getElementById("ed-orientacion").click();');
    await listo();
    await pausa(800);
    fs.writeFileSync(path.join(carpeta, 'webkit-editor-ipad-vertical.png'), Buffer.from(await s.takeScreenshot(), 'base64'));
  } finally {
    await wk.cerrar();
  }
}

/* El anillo de foco en controles de cada clase, en las dos páginas: la configuración y el panel en tres pieles. */
const FOCO_CONFIGURAR = ['[data-skin="claro"]', '#g-acento', '#g-barra', '#minimapa .mini', '#widget-0 [data-nombre]',
  '#widget-0 [data-paso="x"][data-delta="1"]', '#widget-8 [data-accion]', '#btn-guardar'];
const FOCO_PANEL = ['#btn-noche', '[data-media="play"]', 'input[data-volumen]', '[data-rapida="bloquear"]'];

/* Enfoca con el teclado (una tecla antes, para que cuente como uso de teclado) y recorta alrededor del control. */
const GUION_FOCO = `var el = document.querySelector(arguments[0]);
  el.scrollIntoView({ block: 'center' });
  el.focus();
  var r = el.getBoundingClientRect();
  return [Math.max(0, r.left - 40), Math.max(0, r.top - 30), r.width + 80, r.height + 60];`;

async function focoEn(nav, servidor, carpeta) {
  await cambiarConfig(servidor, (c) => { c.widgets = MUESTRA; c.tema = 'zunel'; });
  const guardar = async (nombre, png) => fs.writeFileSync(path.join(carpeta, nombre + '.png'), png);
  if (nav) {
    const p = await abrirConfigurar(nav, servidor.url, { ancho: 1280, alto: 900 });
    await p.keyboard.press('Shift');
    for (const sel of FOCO_CONFIGURAR) {
      const [x, y, width, height] = await p.evaluate('(function () {' + GUION_FOCO.replace('arguments[0]', JSON.stringify(sel)) + '})()');
      await guardar('chromium-foco-' + FOCO_CONFIGURAR.indexOf(sel), await p.screenshot({ clip: { x, y, width, height } }));
    }
    await abrirEditor(p, 13);
    await p.evaluate(() => editor.escena.querySelector('[data-caja="1"]').focus());
    await p.keyboard.press('ArrowRight');
    await guardar('chromium-foco-editor', await p.screenshot());
    await p.close();
    for (const tema of ['zunel', 'claro', 'cristal']) {
      await cambiarConfig(servidor, (c) => { delete c.widgets; c.tema = tema; });
      const panel = await nav.pagina(1024, 768);
      await panel.goto(servidor.url);
      await panel.waitForFunction(() => document.querySelectorAll('#rejilla > .widget').length > 0);
      await panel.keyboard.press('Shift');
      for (const sel of FOCO_PANEL) {
        const [x, y, width, height] = await panel.evaluate('(function () {' + GUION_FOCO.replace('arguments[0]', JSON.stringify(sel)) + '})()');
        await guardar('chromium-foco-panel-' + tema + '-' + FOCO_PANEL.indexOf(sel), await panel.screenshot({ clip: { x, y, width, height } }));
      }
      await panel.close();
    }
    return;
  }
  const wk = await abrirWebKit(1280, 900);
  const s = wk.sesion;
  await s.get(servidor.url + 'configurar');
  await esperar(() => s.executeScript('return !document.getElementById("contenido").hidden'), 10000, 'contenido');
  for (const sel of FOCO_CONFIGURAR) {
    await s.executeScript(GUION_FOCO, sel);
    await pausa(150);
    await guardar('webkit-foco-' + FOCO_CONFIGURAR.indexOf(sel), Buffer.from(await s.takeScreenshot(), 'base64'));
  }
  await wk.cerrar();
}

async function main() {
  const carpeta = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'capturas', 'configurar'));
  const cual = process.argv[3] || 'ambos';
  const filtro = process.argv[4] || '';
  const grupo = (g) => !filtro || filtro === g;
  fs.mkdirSync(carpeta, { recursive: true });
  const servidor = await arrancarServidor();
  const disenos = [['fabrica', null], ['muestra', MUESTRA]];
  const poner = (widgets) => cambiarConfig(servidor, (c) => { c.widgets = widgets || []; });
  try {
    if (cual !== 'webkit') {
      const nav = await abrirChromium();
      if (grupo('plantillas')) await plantillasChromium(nav, servidor, carpeta);
      if (grupo('editor')) await editorChromium(nav, servidor, carpeta);
      if (grupo('emparejar')) await emparejarChromium(nav, servidor, carpeta);
      if (grupo('tabletas')) await tabletasEn(nav, servidor, carpeta);
      if (grupo('foco')) await focoEn(nav, servidor, carpeta);
      for (const [diseno, widgets] of (grupo('pagina') ? disenos : [])) {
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
      for (const [ancho, w, h] of (grupo('pagina') ? ANCHOS : [])) {
        const p = await abrirConfigurar(nav, servidor.url, {
          ancho: w, alto: h, esperar: false,
          antes: (pg) => pg.route('**/api/config', (r) => r.fulfill({ status: 401, contentType: 'application/json', body: '{"error":"sin_autorizar"}' }))
        });
        await p.waitForSelector('#pin-zona', { state: 'visible' });
        await p.fill('#pin-input', '48');
        await p.screenshot({ path: path.join(carpeta, 'chromium-pin-' + ancho + '.png') });
        await p.close();
      }
      const p = grupo('pagina') ? await abrirConfigurar(nav, servidor.url) : null;
      if (p) await p.evaluate(() => { window.pintarWidgets = function () { throw new Error('prueba de sección rota'); }; mostrarTodo(); toast('Así se ve un aviso'); });
      if (p) {
        await p.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
        await p.waitForTimeout(400);
        await p.screenshot({ path: path.join(carpeta, 'chromium-error-escritorio.png') });
        await p.close();
      }
      await nav.cerrar();
    }
    if (cual !== 'chromium') {
      if (grupo('plantillas')) await plantillasWebKit(servidor, carpeta);
      if (grupo('editor')) await editorWebKit(servidor, carpeta);
      if (grupo('tabletas')) await tabletasEn(null, servidor, carpeta);
      if (grupo('foco')) await focoEn(null, servidor, carpeta);
      for (const [ancho, w, h] of (grupo('pagina') ? ANCHOS : [])) {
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
