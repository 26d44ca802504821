'use strict';
// Corre las pruebas de node de dos en dos, las largas primero: con el orden alfabético de `node --test` una
// de minutos que sale al final deja un núcleo parado mientras acaba.
const fs = require('node:fs');
const path = require('node:path');
const { run } = require('node:test');
const { tap } = require('node:test/reporters');

// Las que pasan de medio minuto, de más a menos; las demás van detrás en orden alfabético.
const LARGAS = [
  'web/sondeos.test.js', 'e2e/matar.test.js', 'web/editor-escena.test.js', 'wine/matar.test.js',
  'web/configurar.test.js', 'web/plantillas.test.js', 'web/escenas-webkit.test.js', 'wine/segundo_plano.test.js',
  'web/aspecto.test.js', 'web/accesibilidad.test.js', 'web/legible.test.js', 'wine/clima.test.js', 'e2e/nombre.test.js',
  'wine/nombre.test.js', 'web/flujo.test.js', 'e2e/eventos.test.js'
];

const raiz = __dirname;
const todas = fs.readdirSync(raiz, { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .flatMap((d) => fs.readdirSync(path.join(raiz, d.name)).filter((f) => f.endsWith('.test.js')).map((f) => d.name + '/' + f))
  .sort();
const orden = LARGAS.filter((f) => todas.includes(f)).concat(todas.filter((f) => !LARGAS.includes(f)));

const flujo = run({ files: orden.map((f) => path.join(raiz, f)), concurrency: Number(process.env.ZV_PRUEBAS_A_LA_VEZ || 2) });
flujo.on('test:fail', () => { process.exitCode = 1; });
flujo.compose(tap).pipe(process.stdout);
