'use strict';
// Lighthouse 12.2.3, solo accesibilidad, con el Chromium del sistema sobre "/" y "/configurar" del programa compilado.
// Uso: node bench/lighthouse/accesibilidad.js   (compila antes: cmake --build build)
// Lighthouse se instala en esta carpeta la primera vez (npm i -E --no-save); nunca entra en las dependencias de las pruebas.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { arrancarServidor, puertoLibre } = require('../../tests/lib/servidor');
const { ARGUMENTOS } = require('../../tests/lib/chromium');

const AQUI = __dirname;
const VERSION = '12.2.3';
// Lo único que el panel de la pared se permite: no ampliarse con un pellizco.
const PERMITIDAS = { '/': ['meta-viewport'], '/configurar': [] };

function instalarLighthouse() {
  const pj = path.join(AQUI, 'node_modules', 'lighthouse', 'package.json');
  if (fs.existsSync(pj) && JSON.parse(fs.readFileSync(pj, 'utf8')).version === VERSION) return;
  execFileSync('npm', ['i', '-E', '--no-save', '--no-audit', '--no-fund', '--loglevel=error', '--prefix', AQUI, 'lighthouse@' + VERSION], { cwd: AQUI, stdio: 'inherit' });
}

async function main() {
  instalarLighthouse();
  const { default: lighthouse } = await import(path.join(AQUI, 'node_modules', 'lighthouse', 'core', 'index.js'));
  const { launch } = await import(path.join(AQUI, 'node_modules', 'chrome-launcher', 'dist', 'index.js'));
  const servidor = await arrancarServidor();
  const chrome = await launch({ chromePath: '/usr/bin/chromium', chromeFlags: ARGUMENTOS, port: await puertoLibre() });
  let mal = 0;
  try {
    for (const ruta of Object.keys(PERMITIDAS)) {
      const r = await lighthouse(servidor.url.replace(/\/$/, '') + ruta, {
        port: chrome.port, onlyCategories: ['accessibility'], formFactor: 'desktop', screenEmulation: { disabled: true }, logLevel: 'error'
      });
      const cat = r.lhr.categories.accessibility;
      const fallidas = cat.auditRefs.map((a) => r.lhr.audits[a.id]).filter((a) => a.score !== null && a.score < 1).map((a) => a.id);
      const sobran = fallidas.filter((id) => !PERMITIDAS[ruta].includes(id));
      console.log(`${ruta}\taccesibilidad ${Math.round(cat.score * 100)}\tauditorías no pasadas: ${fallidas.join(', ') || 'ninguna'}`);
      if (sobran.length) mal += 1;
    }
  } finally {
    await chrome.kill();
    await servidor.cerrar();
  }
  process.exit(mal ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
