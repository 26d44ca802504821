'use strict';
// Lee el código QR de una imagen con zbarimg (zbar-tools), como lo haría la cámara de la tableta.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

/* El texto del único QR de un PNG, o null si no se encuentra ninguno. */
function leerQR(png) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-qr-'));
  try {
    const archivo = path.join(dir, 'qr.png');
    fs.writeFileSync(archivo, png);
    const r = spawnSync('zbarimg', ['--raw', '-q', archivo], { encoding: 'utf8' });
    if (r.error) throw new Error('falta zbarimg: instala zbar-tools');
    // 4: la imagen se leyó pero no tiene ningún código.
    if (r.status === 4) return null;
    if (r.status !== 0) throw new Error('zbarimg terminó con ' + r.status + ': ' + r.stderr);
    const lineas = r.stdout.split('\n').filter((l) => l !== '');
    if (lineas.length !== 1) throw new Error('se esperaba un solo QR y hay ' + lineas.length);
    return lineas[0];
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/* El QR que muestra un elemento de una página de playwright, leído de su captura. */
async function leerQRDe(pagina, selector) {
  return leerQR(await pagina.locator(selector).screenshot());
}

module.exports = { leerQR, leerQRDe };
