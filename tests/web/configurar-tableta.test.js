'use strict';
// La página de configuración desde una "tableta" en la red local: token caducado, PIN y contenido sin recargar.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const red = require('../lib/red');
const { arrancarServidor } = require('../lib/servidor');
const { abrirConfigurar, chromiumEnTableta, esperarContenido } = require('../lib/configurar');

const PIN = '4826';
let servidor;
let tableta;
let nav;
let carpeta;

before(async () => {
  servidor = await arrancarServidor({ config: { pin: PIN } });
  tableta = await red.crearTableta();
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-configurar-'));
  nav = await chromiumEnTableta(tableta, carpeta);
});

after(async () => {
  if (nav) await nav.cerrar();
  if (tableta) await tableta.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

it('con un token caducado pide el PIN; uno malo lo dice; el bueno muestra el contenido sin recargar', async () => {
  const viejo = 'f'.repeat(64);
  const base = `http://${tableta.ipPC}:${servidor.puerto}/`;
  const p = await abrirConfigurar(nav, base, {
    esperar: false,
    antes: (pg) => pg.addInitScript((t) => {
      if (!sessionStorage.getItem('hecho')) {
        sessionStorage.setItem('hecho', '1');
        localStorage.setItem('vevodivuz_token', t);
      }
    }, viejo)
  });
  const cargas = [];
  p.on('load', () => cargas.push(Date.now()));
  await p.waitForSelector('#pin-zona', { state: 'visible' });
  assert.equal(await p.isVisible('#contenido'), false);
  assert.equal(await p.isVisible('#barra-guardar'), false);
  // La versión se pidió una vez con el token viejo y no llegó.
  assert.equal(await p.textContent('#acerca-version'), '…');
  await p.evaluate(() => { window.marca = 'sin recargar'; });

  await p.fill('#pin-input', '0000');
  await p.click('#btn-pin');
  await p.waitForFunction(() => document.getElementById('toast').textContent !== '');
  assert.equal(await p.textContent('#toast'), 'PIN incorrecto. Revisa el número en la ventana del PC.');
  assert.equal(await p.isVisible('#contenido'), false);

  await p.fill('#pin-input', PIN);
  await p.click('#btn-pin');
  await esperarContenido(p);
  assert.equal(await p.isVisible('#pin-zona'), false);
  assert.equal(await p.evaluate(() => window.marca), 'sin recargar');
  assert.deepEqual(cargas, []);
  const token = await p.evaluate(() => localStorage.getItem('vevodivuz_token'));
  assert.match(token, /^[0-9a-f]{64}$/);
  assert.notEqual(token, viejo);
  assert.equal(await p.inputValue('#g-pin'), PIN);

  // Guardar un PIN nuevo desde la tableta: el aviso, y el siguiente pedido ya no pasa con ese token.
  await p.fill('#g-pin', '1357');
  await p.click('#btn-guardar');
  await p.waitForFunction(() => document.getElementById('toast').textContent.includes('PIN cambiado'));
  assert.equal(await p.textContent('#toast'), 'Configuración guardada. El panel del iPad se actualiza solo. PIN cambiado: el iPad pedirá el PIN nuevo.');
  await p.click('#btn-guardar');
  await p.waitForFunction(() => document.getElementById('toast').textContent === 'No se pudo guardar.');
  assert.deepEqual(p.errores, []);
  await p.close();
});
