'use strict';
// El aspecto no cambia: cada piel y cada escena, capturadas con la hora y los datos fijos, frente a sus capturas de
// referencia (tests/web/aspecto). Con ZV_REFERENCIAS=1 se escriben de nuevo las referencias en lugar de comparar.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { conServidorYChromium } = require('../lib/chromium');
const { CARPETA_REFERENCIAS, casosAspecto, preparar, capturar, diferencia } = require('../lib/aspecto');

// Como mucho medio por ciento de píxeles distintos; un canal que se mueve 8 de 255 o menos no cuenta.
const TOLERANCIA = 0.005;
const UMBRAL_CANAL = 8;
const ESCRIBIR = process.env.ZV_REFERENCIAS === '1';

const e = conServidorYChromium();

describe('aspecto de pieles y escenas frente a las referencias', () => {
  let prep = null;
  for (const caso of casosAspecto()) {
    it(caso.nombre, async () => {
      if (!prep) prep = await preparar(e.servidor);
      const png = await capturar(e.nav, prep, caso);
      const ruta = path.join(CARPETA_REFERENCIAS, caso.nombre + '.png');
      if (ESCRIBIR) {
        fs.mkdirSync(CARPETA_REFERENCIAS, { recursive: true });
        fs.writeFileSync(ruta, png);
        return;
      }
      assert.ok(fs.existsSync(ruta), 'falta la referencia ' + ruta);
      const d = await diferencia(e.nav, fs.readFileSync(ruta), png, UMBRAL_CANAL);
      if (d.parte > TOLERANCIA) {
        const fallo = path.join(e.servidor.dir, '..', 'zv-aspecto-' + caso.nombre + '.png');
        fs.writeFileSync(fallo, png);
        assert.fail(caso.nombre + ': ' + (d.parte * 100).toFixed(3) + ' % de píxeles distintos (captura en ' + fallo + ')');
      }
    });
  }
});

describe('la comparación ve un cambio de aspecto', () => {
  it('otra piel supera la tolerancia y la misma captura no', async () => {
    const prep = await preparar(e.servidor);
    const [a, b] = casosAspecto().filter((c) => c.nombre === 'piel-zunel' || c.nombre === 'piel-grafito');
    const pa = await capturar(e.nav, prep, a);
    assert.equal((await diferencia(e.nav, pa, pa, UMBRAL_CANAL)).parte, 0);
    assert.ok((await diferencia(e.nav, pa, await capturar(e.nav, prep, b), UMBRAL_CANAL)).parte > TOLERANCIA);
  });
});
