'use strict';
// Los guiones de la página deben poder correr en el Safari 9.3 de un iPad 2: ES5 y sus funciones.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const { lintPagina, lintCodigo, guionesEnLinea } = require('../lib/lint');

it('los guiones en línea del panel pasan ESLint: ES5 y solo funciones de Safari 9.3', async () => {
  const r = await lintPagina('index.html');
  assert.ok(r.guiones >= 1);
  assert.deepEqual(r.fallos, []);
});

it('el lint rechaza la sintaxis que Safari 9.3 no tiene y las funciones que le faltan', async () => {
  // [qué, código, "sintaxis" si no se puede ni leer o "compat" si usa una función que falta]
  const casos = [
    ['let', 'let a = 1; console.log(a);', 'sintaxis'],
    ['const', 'const a = 1; console.log(a);', 'sintaxis'],
    ['flecha', 'var f = () => 1; f();', 'sintaxis'],
    ['plantilla', 'var a = 1; console.log(`${a}`);', 'sintaxis'],
    ['desestructurar', 'var { x } = { x: 1 }; console.log(x);', 'sintaxis'],
    ['parámetro por defecto', 'function f(a = 1) { return a; } f();', 'sintaxis'],
    ['clase', 'class A {} console.log(A);', 'sintaxis'],
    ['async', 'var f = async function () { await 1; }; f();', 'sintaxis'],
    ['encadenado opcional', 'var a = {}; var b = a?.x; console.log(b);', 'sintaxis'],
    ['fetch', 'fetch("/api/estado");', 'compat'],
    ['URLSearchParams', 'var q = new URLSearchParams(location.search); console.log(q);', 'compat'],
    ['observador', 'var o = new IntersectionObserver(function () {}); console.log(o);', 'compat'],
    ['Object.entries', 'console.log(Object.entries({}));', 'compat'],
    ['bloqueo de pantalla', 'navigator.wakeLock.request("screen");', 'compat']
  ];
  for (const [nombre, codigo, tipo] of casos) {
    const mensajes = await lintCodigo(codigo, 'prueba.js');
    const falla = tipo === 'sintaxis' ? mensajes.some((m) => m.fatal) : mensajes.some((m) => m.ruleId === 'compat/compat');
    assert.ok(falla, nombre + ' debería fallar por ' + tipo + ': ' + JSON.stringify(mensajes));
  }
  // Probada en otra función, se marca en su línea; solo esa línea se libra.
  const marcada = 'function pedir() {\n  // eslint-disable-next-line compat/compat -- probado en quien la llama\n  fetch("/x");\n}\npedir();\n';
  assert.deepEqual(await lintCodigo(marcada, 'prueba.js'), []);
  const sinMarca = await lintCodigo(marcada + 'fetch("/y");', 'prueba.js');
  assert.deepEqual(sinMarca.map((m) => [m.line, m.ruleId]), [[6, 'compat/compat']]);
});

it('se extraen todos los guiones en línea y se saltan los externos', () => {
  const html = '<script>var a = 1;</script>\n<script src="x.js"></script>\n<script type="text/javascript">\nvar b = 2;\n</script>';
  const g = guionesEnLinea(html);
  assert.deepEqual(g.map((x) => x.codigo.trim()), ['var a = 1;', 'var b = 2;']);
  assert.deepEqual(g.map((x) => x.linea), [1, 3]);
});
