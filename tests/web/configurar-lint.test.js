'use strict';
// Los guiones de la página de configuración también deben correr en Safari 12: ES2017 como máximo.
const { it } = require('node:test');
const assert = require('node:assert/strict');
const { lintPagina } = require('../lib/lint');

it('los guiones en línea de la página de configuración pasan ESLint con ecmaVersion 2017', async () => {
  const r = await lintPagina('admin.html');
  assert.equal(r.guiones, 1);
  assert.deepEqual(r.fallos, []);
});
