'use strict';
// Capturas para revisar a ojo: node scripts/capturas.js [carpeta] [chromium|webkit] [filtro]  (por defecto build/capturas;
// el filtro deja solo los casos cuyo nombre lo contiene, p. ej. "escena")
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../tests/lib/servidor');
const { abrirChromium } = require('../tests/lib/chromium');
const { abrirWebKit } = require('../tests/lib/webkit');
const { widget, cambiarConfig, responder, CLIMA } = require('../tests/lib/panel');

const { TEMA_ESCENA, ESTILOS_ESCENA } = require('../web/panel/reglas-escena');
const { PIELES, MUESTRARIO, FORMAS, EXTRAS, escena } = require('../tests/lib/aspecto');

/* Un panel de pared: volumen, silencio, estado, calendario y gráfica. */
const PARED = [
  widget('est', 'estado', 0, 0, 8, 3),
  widget('multi', 'multimedia', 8, 0, 8, 3),
  widget('cal', 'calendario', 0, 3, 4, 5),
  widget('gl', 'grafica', 4, 3, 6, 4),
  widget('acc', 'acciones', 10, 3, 6, 4, { opciones: { acciones: ['silencio', 'bloquear', 'pantalla'] } }),
  widget('reloj', 'hora_clima', 4, 7, 12, 4, { opciones: { formato24: true } })
];

/* Guiones que dejan el panel en un estado para la captura; paran antes los sondeos de estado. */
const PARAR = 'canalEstado.enCurso = true; canalEstado.desde = Date.now() + 36e5;';
const EN_SILENCIO = PARAR + 'datosEstado = Object.assign({}, datosEstado, { volumen: 37, silencio: true }); actualizarEstadoUI();';
const PC_FUERA = PARAR + 'ponerConexion(false);';
/* La pantalla del PIN con el aviso más largo que da el programa al entrar. */
const PIN_BLOQUEADO = PARAR + 'mostrarPIN(); document.getElementById("pin-error").textContent = ' +
  JSON.stringify('El PIN está bloqueado por intentos desde la red: empareja con el código QR del PC o desbloquéalo allí.') + ';';

/* [nombre, ancho, alto, tema, teléfono, widgets, ruta, guion] */
function casos() {
  const base = [['apaisado', 1024, 768, 'zunel', false], ['vertical', 768, 1024, 'zunel', false], ['telefono', 390, 844, 'zunel', true]]
    .concat(PIELES.map((t) => ['piel-' + t, 1024, 768, t, false]))
    .concat([['muestrario', 1024, 768, 'zunel', false, MUESTRARIO], ['formas', 1024, 768, 'zunel', false, FORMAS], ['formas-colores', 1024, 768, 'colores', false, FORMAS]]);
  const escenas = [];
  ESTILOS_ESCENA.forEach((e) => {
    escenas.push(['escena-' + e + '-apaisado', 1024, 768, TEMA_ESCENA[e], false, escena(e, { extras: EXTRAS })]);
    escenas.push(['escena-' + e + '-vertical', 768, 1024, TEMA_ESCENA[e], false, escena(e)]);
  });
  escenas.push(['escena-casa-telefono', 390, 844, 'colores', true, escena('casa')]);
  escenas.push(['pared-silencio', 1024, 768, 'zunel', false, PARED, '', EN_SILENCIO]);
  escenas.push(['pared-pc-fuera', 1024, 768, 'zunel', false, PARED, '', PC_FUERA]);
  for (const [nombre, ancho, alto] of [['escritorio', 1280, 800], ['ipad-mini-vertical', 768, 1024], ['telefono', 390, 844]]) {
    escenas.push(['pin-bloqueado-' + nombre, ancho, alto, 'zunel', false, [], '', PIN_BLOQUEADO]);
  }
  escenas.push(['escena-gaming-vista', 1024, 768, 'zunel', false, [], '?vista=escena&estilo=gaming&ocultas=%5B4%5D&extras=' +
    encodeURIComponent(JSON.stringify(EXTRAS))]);
  return base.concat(escenas);
}

async function main() {
  const carpeta = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'capturas'));
  const cual = process.argv[3] || 'ambos';
  fs.mkdirSync(carpeta, { recursive: true });
  const servidor = await arrancarServidor();
  const filtro = process.argv[4] || '';
  const lista = casos().filter((c) => c[0].includes(filtro));
  const configurar = async (tema, widgets) => cambiarConfig(servidor, (c) => { c.tema = tema; c.widgets = widgets || []; c.orientacion = ''; });
  try {
    if (cual !== 'webkit') {
      const nav = await abrirChromium();
      for (const [nombre, ancho, alto, tema, telefono, widgets, ruta, guion] of lista) {
        await configurar(tema, widgets);
        const p = await nav.pagina(ancho, alto);
        await p.addInitScript((t) => localStorage.setItem('vevodivuz_telefono', t ? '1' : '0'), telefono);
        await responder(p, '/api/clima', { cuerpo: CLIMA });
        await p.goto(servidor.url + (ruta || ''));
        await p.waitForFunction(() => document.getElementById('conexion').classList.contains('ok'));
        if (guion) await p.evaluate(guion);
        await p.waitForTimeout(900);
        await p.screenshot({ path: path.join(carpeta, 'chromium-' + nombre + '.png') });
        if (p.errores.length) console.log(nombre, p.errores);
        await p.close();
      }
      await nav.cerrar();
    }
    if (cual !== 'chromium') {
      for (const [nombre, ancho, alto, tema, telefono, widgets, ruta, guion] of lista) {
        await configurar(tema, widgets);
        const wk = await abrirWebKit(ancho, alto);
        const s = wk.sesion;
        await s.get(servidor.url + (ruta || ''));
        await s.executeScript('localStorage.setItem("vevodivuz_telefono", arguments[0] ? "1" : "0");', telefono);
        await s.navigate().refresh();
        const limite = Date.now() + 10000;
        while (!(await s.executeScript('return document.getElementById("conexion").classList.contains("ok")')) && Date.now() < limite) {
          await new Promise((r) => setTimeout(r, 100));
        }
        // Sin transiciones: la captura de WebKit no espera a que terminen.
        await s.executeScript('var st = document.createElement("style"); st.textContent = "*{transition:none !important}"; document.head.appendChild(st);');
        if (guion) await s.executeScript(guion);
        await new Promise((r) => setTimeout(r, 900));
        fs.writeFileSync(path.join(carpeta, 'webkit-' + nombre + '.png'), Buffer.from(await s.takeScreenshot(), 'base64'));
        await wk.cerrar();
      }
    }
  } finally {
    await servidor.cerrar();
  }
  console.log('capturas en ' + carpeta);
}

main().catch((e) => { console.error(e); process.exit(1); });
