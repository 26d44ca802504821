'use strict';
// Los guiones de la página deben poder correr en Safari 12: ES2017 como máximo.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const { lintPagina, lintCodigo, guionesEnLinea } = require('../lib/lint');

it('los guiones en línea del panel pasan ESLint con ecmaVersion 2017', async () => {
  const r = await lintPagina('index.html');
  assert.ok(r.guiones >= 1);
  assert.deepEqual(r.fallos, []);
});

it('el lint rechaza la sintaxis que Safari 12 no tiene', async () => {
  const casos = [
    ['encadenado opcional', 'var a = {}; var b = a?.x;'],
    ['fusión con ??', 'var a = null; var b = a ?? 1;'],
    ['propagación de objetos', 'var a = {}; var b = { ...a };'],
    ['resto de objetos', 'var { x, ...resto } = { x: 1 }; console.log(x, resto);'],
    ['catch sin variable', 'try { f(); } catch { console.log(1); }'],
    ['módulos', 'import x from "y"; console.log(x);'],
    ['mirada atrás en expresiones regulares', 'var r = /(?<=a)b/; console.log(r);'],
    ['grupos con nombre', 'var r = /(?<anio>\\d+)/; console.log(r);'],
    ['BigInt', 'var n = 10n; console.log(n);'],
    ['campos de clase', 'class A { x = 1; } console.log(A);'],
    ['for await', 'async function f(l) { for await (const x of l) console.log(x); } f([]);']
  ];
  for (const [nombre, codigo] of casos) {
    const mensajes = await lintCodigo(codigo, 'prueba.js');
    assert.ok(mensajes.some((m) => m.fatal), nombre + ' debería fallar: ' + JSON.stringify(mensajes));
  }
  const bien = await lintCodigo('var f = async function () { await 1; }; f();', 'prueba.js');
  assert.deepEqual(bien, [], 'async/await es ES2017 y vale');
});

it('se extraen todos los guiones en línea y se saltan los externos', () => {
  const html = '<script>var a = 1;</script>\n<script src="x.js"></script>\n<script type="text/javascript">\nvar b = 2;\n</script>';
  const g = guionesEnLinea(html);
  assert.deepEqual(g.map((x) => x.codigo.trim()), ['var a = 1;', 'var b = 2;']);
  assert.deepEqual(g.map((x) => x.linea), [1, 3]);
});
