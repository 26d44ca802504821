'use strict';
// Los guiones de la página de configuración también deben correr en el Safari 9.3 de un iPad 2.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { lintPagina, guionesEnLinea, lintCodigo } = require('../lib/lint');
const { RAIZ } = require('../lib/servidor');

const QRCODE = ['/usr/share/nodejs/qrcode-generator/qrcode.js', '/usr/share/javascript/qrcode-generator/qrcode.js'].find((r) => fs.existsSync(r));

it('los guiones en línea de la página de configuración pasan ESLint: ES5 y solo funciones de Safari 9.3', async () => {
  const r = await lintPagina('admin.html');
  assert.equal(r.guiones, 2);
  assert.deepEqual(r.fallos, []);
});

it('qrcode.js del sistema va en su propio guion, el único sin reglas; de él se comprueba igual la sintaxis ES5', async () => {
  const html = fs.readFileSync(path.join(RAIZ, 'build', 'web', 'admin.html'), 'utf8');
  const [paquete, propio] = guionesEnLinea(html);
  assert.ok(QRCODE, 'falta node-qrcode-generator');
  assert.ok(paquete.codigo.includes(fs.readFileSync(QRCODE, 'utf8')), 'el archivo del paquete entra entero y tal cual');
  assert.match(paquete.codigo, /^\s*\/\* eslint-disable -- /);
  assert.doesNotMatch(propio.codigo, /eslint-disable(?![-\w])/, 'el código de la página no se libra de ninguna regla entera');
  // La excepción quita reglas, no el análisis: lo que Safari 9.3 no lee sigue fallando.
  const roto = await lintCodigo('/* eslint-disable -- prueba */\nlet a = 1; console.log(a);', 'admin.html.guion0.js');
  assert.ok(roto.some((m) => m.fatal));
});
