'use strict';
// La tarjeta "Copia de seguridad" en Chromium contra el programa real: descargar, cargar y rechazar archivos.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig } = require('../lib/panel');
const { abrirConfigurar, cfgPagina, textoToast, guardarCambios } = require('../lib/configurar');

const NO_ES_COPIA = 'Este archivo no es una copia de la configuración de ZUNEL Vizi.';

let servidor;
let nav;
let carpeta;

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-copia-'));
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

const archivoConfig = () => fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8');

/* Pulsa "Descargar copia" y devuelve el nombre propuesto y el texto del archivo. */
async function descargar(p) {
  const [descarga] = await Promise.all([p.waitForEvent('download'), p.click('#btn-exportar')]);
  const ruta = path.join(carpeta, descarga.suggestedFilename());
  await descarga.saveAs(ruta);
  return { nombre: descarga.suggestedFilename(), texto: fs.readFileSync(ruta, 'utf8'), ruta };
}

/* Carga un archivo con "Cargar copia" y devuelve el aviso. */
async function cargar(p, nombre, contenido) {
  await p.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await p.setInputFiles('#archivo-importar', { name: nombre, mimeType: 'application/json', buffer: Buffer.from(contenido) });
  return textoToast(p);
}

it('lo descargado, con lo escrito sin guardar, se vuelve a cargar igual; nada se guarda hasta "Guardar cambios"', async () => {
  await cambiarConfig(servidor, (c) => {
    c.pin = '4826';
    c.widgets = [widget('r', 'reloj', 0, 0, 4, 3), widget('a', 'acceso', 4, 0, 3, 2, { args: ['-x'], opciones: { futura: 1 } })];
  });
  const p = await abrirConfigurar(nav, servidor.url);
  await p.fill('#g-titulo', 'Salón');
  const enDisco = archivoConfig();
  const { nombre, texto } = await descargar(p);
  const hoy = await p.evaluate(() => { const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]; });
  assert.equal(nombre, 'zunel-vizi-' + hoy[0] + '-' + String(hoy[1]).padStart(2, '0') + '-' + String(hoy[2]).padStart(2, '0') + '.json');
  const antes = await cfgPagina(p);
  assert.deepEqual(JSON.parse(texto), antes, 'el archivo es la copia de la página');
  assert.equal(antes.titulo, 'Salón', 'con el título escrito y sin guardar');
  assert.deepEqual([antes.widgets[1].args, antes.widgets[1].opciones], [['-x'], { futura: 1 }], 'con las claves que la página no edita');
  assert.equal(texto, JSON.stringify(antes, null, 2) + '\n', 'legible');
  assert.equal(await textoToast(p), 'Copia descargada: ' + nombre);

  assert.equal(await cargar(p, nombre, texto), 'Copia cargada. Pulsa Guardar cambios para quedarte con ella.');
  assert.deepEqual(await cfgPagina(p), antes);
  assert.equal(await p.inputValue('#g-titulo'), 'Salón');
  assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');
  assert.equal(await p.inputValue('#archivo-importar'), '', 'el mismo archivo se puede volver a elegir');
  assert.equal(archivoConfig(), enDisco);
  assert.deepEqual(p.errores, []);
  await p.close();
});

it('una copia de otro PC cambia la página y se guarda con "Guardar cambios", con el puerto y el PIN de este', async () => {
  await cambiarConfig(servidor, (c) => {
    c.pin = '4826';
    c.widgets = [widget('r', 'reloj', 0, 0, 4, 3)];
  });
  const p = await abrirConfigurar(nav, servidor.url);
  const propio = await cfgPagina(p);
  const otro = Object.assign({}, propio, {
    titulo: 'Oficina', tema: 'gaming', puerto: 9911, pin: '1111',
    widgets: [widget('n', 'texto', 0, 0, 4, 3, { nombre: 'Nota de la copia', opciones: { texto: 'hola' } }),
      widget('m', 'medidor', 4, 0, 3, 4, { nombre: 'CPU', color: '#38bdf8', opciones: { metrica: 'cpu' } })]
  });
  const enDisco = archivoConfig();
  await cargar(p, 'zunel-vizi-2026-12-16.json', JSON.stringify(otro));
  assert.equal(await p.inputValue('#g-titulo'), 'Oficina');
  assert.equal(await p.textContent('#skins .elegida .skin-nombre'), 'Gaming neón');
  assert.deepEqual(await p.$$eval('#minimapa .mini-nombre', (l) => l.map((e) => e.textContent)), ['Nota de la copia', 'CPU']);
  assert.equal(await p.locator('#widgets .tarjeta-widget').count(), 2);
  assert.equal(await p.inputValue('#g-puerto'), String(propio.puerto));
  assert.equal(await p.inputValue('#g-pin'), '4826');
  assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');
  assert.equal(archivoConfig(), enDisco, 'nada se guarda todavía');

  await guardarCambios(p);
  const guardado = JSON.parse(archivoConfig());
  assert.equal(guardado.titulo, 'Oficina');
  assert.equal(guardado.tema, 'gaming');
  assert.deepEqual(guardado.widgets.map((w) => [w.id, w.nombre]), [['n', 'Nota de la copia'], ['m', 'CPU']]);
  assert.equal(guardado.puerto, propio.puerto);
  assert.equal(guardado.pin, '4826');
  assert.deepEqual(p.errores, []);
  await p.close();
});

it('un archivo roto, de otra forma o demasiado grande se rechaza con el aviso y la página no cambia', async () => {
  const p = await abrirConfigurar(nav, servidor.url);
  await p.fill('#g-titulo', 'Sin leer');
  await p.evaluate(() => { document.getElementById('estado-guardar').textContent = 'Sin cambios'; });
  const antes = await cfgPagina(p);
  const casos = [
    ['roto.json', '{"widgets": [ {"id": "a"'],
    ['vacio.json', ''],
    ['lista.json', '[{"widgets": []}]'],
    ['package.json', fs.readFileSync(path.join(__dirname, '..', '..', 'package.json'), 'utf8')],
    ['otra.json', '{"titulo": "x", "widgets": "ninguno"}'],
    ['foto.jpg', '\xff\xd8\xff\xe0 JFIF'],
    ['enorme.json', '{"widgets": [], "relleno": "' + 'x'.repeat(1024 * 1024) + '"}']
  ];
  for (const [nombre, contenido] of casos) {
    assert.equal(await cargar(p, nombre, contenido), NO_ES_COPIA, nombre);
    assert.deepEqual(await cfgPagina(p), antes, nombre);
    assert.equal(await p.inputValue('#g-titulo'), 'Sin leer', nombre);
    assert.equal(await p.textContent('#estado-guardar'), 'Sin cambios', nombre);
  }
  // El mismo archivo dos veces seguidas: también la segunda se lee y se rechaza.
  assert.equal(await cargar(p, 'roto.json', casos[0][1]), NO_ES_COPIA);
  assert.deepEqual(p.errores, []);
  await p.close();
});
