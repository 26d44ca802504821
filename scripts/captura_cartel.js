'use strict';
// Captura del cartel de la ventana del programa de Linux tal como sale, para revisarlo a ojo: en una red de prueba
// con el PC en su espacio de red (nombre en la red "salon"), pintado en Chromium como una consola de 80 columnas.
//   node scripts/captura_cartel.js [carpeta]   (por defecto build/capturas/cartel)
const fs = require('node:fs');
const path = require('node:path');
const red = require('../tests/lib/red');
const { arrancarServidor, RAIZ } = require('../tests/lib/servidor');
const { abrirChromium } = require('../tests/lib/chromium');
const { esperar } = require('../tests/lib/esperar');

function escapar(t) { return t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'); }

async function main() {
  const carpeta = path.resolve(process.argv[2] || path.join(RAIZ, 'build', 'capturas', 'cartel'));
  fs.mkdirSync(carpeta, { recursive: true });
  const local = await red.crearRedLocal();
  let servidor, nav;
  try {
    servidor = await arrancarServidor({ config: { pin: '4826', nombre_red: 'Salon' }, prefijo: ['ip', 'netns', 'exec', local.pc.nombre], host: local.pc.ipPrueba });
    await esperar(() => servidor.salida().includes('ciérrala.'), 10000, 'el cartel');
    nav = await abrirChromium();
    const p = await nav.pagina(760, 520);
    await p.setContent('<body style="margin:0;background:#0c0c0c"><pre style="margin:0;padding:12px;color:#ccc;font:15px/1.35 ' +
      '\'DejaVu Sans Mono\',monospace;width:80ch">' + escapar(servidor.salida()) + '</pre></body>');
    const archivo = path.join(carpeta, 'cartel.png');
    await p.screenshot({ path: archivo, fullPage: true });
    console.log(archivo);
  } finally {
    if (nav) await nav.cerrar();
    if (servidor) await servidor.cerrar();
    await local.cerrar();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
