'use strict';
// La tarjeta "Conectar el iPad" en Chromium: direcciones, renovación del código y respuestas del programa, con la ruta simulada.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { responder } = require('../lib/panel');
const { abrirConfigurar, textoToast } = require('../lib/configurar');
const { esperar, pausa } = require('../lib/esperar');
const { leerQRDe } = require('../lib/qr');

const A = 'a'.repeat(32);
const B = '0123456789abcdef'.repeat(2);

let servidor;
let nav;

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

/* Abre la configuración con "/api/emparejar" contestando lo que diga `fn` y cuenta las preguntas. */
async function abrirCon(fn, op) {
  const preguntas = [];
  const p = await abrirConfigurar(nav, servidor.url, Object.assign({
    antes: (pg) => responder(pg, '/api/emparejar', (r) => fn(preguntas.push(r) - 1))
  }, op || {}));
  p.preguntas = preguntas;
  return p;
}

const datos = (codigo, direcciones, extra) => ({ cuerpo: Object.assign({ codigo, direcciones, pin: '4826', puerto: 8765, vence_en_ms: 600000 }, extra || {}) });
const opciones = (p) => p.$$eval('#emparejar-red option', (l) => l.map((o) => o.textContent));

it('ofrece primero las IPv4, el QR y el texto siguen a la elegida, y lo que llega del programa no entra como marcado', async () => {
  const p = await abrirCon(() => datos(A, ['fd00::5', '192.168.1.20', '10.0.0.7', '192.168.1.20'], { pin: '<b id="inyectado">12</b>' }));
  await p.waitForSelector('#qr-emparejar svg');
  assert.deepEqual(await opciones(p), ['http://192.168.1.20:8765', 'http://10.0.0.7:8765', 'http://[fd00::5]:8765']);
  assert.equal(await leerQRDe(p, '#qr-emparejar'), 'http://192.168.1.20:8765/#' + A);
  assert.equal(await p.textContent('#emparejar-direccion'), 'http://192.168.1.20:8765');
  assert.equal(await p.textContent('#emparejar-pin'), 'PIN: <b id="inyectado">12</b>');
  assert.equal(await p.$('#inyectado'), null);
  await p.selectOption('#emparejar-red', 'fd00::5');
  assert.equal(await leerQRDe(p, '#qr-emparejar'), 'http://[fd00::5]:8765/#' + A);
  assert.equal(await p.textContent('#emparejar-direccion'), 'http://[fd00::5]:8765');
  // El QR, grande y sobre blanco aunque la página sea oscura.
  const caja = await p.evaluate(() => {
    const el = document.getElementById('qr-emparejar');
    const r = el.getBoundingClientRect();
    return { ancho: r.width, alto: r.height, fondo: getComputedStyle(el).backgroundColor };
  });
  assert.ok(caja.ancho >= 200 && caja.ancho <= 260 && caja.alto === caja.ancho, JSON.stringify(caja));
  assert.equal(caja.fondo, 'rgb(255, 255, 255)');
  assert.deepEqual(p.errores, []);
  await p.close();
});

it('con una sola dirección no hay selector; sin ninguna, un aviso en lugar del QR', async () => {
  const una = await abrirCon(() => datos(A, ['192.168.1.20']));
  await una.waitForSelector('#qr-emparejar svg');
  assert.equal(await una.isVisible('#emparejar-elegir'), false);
  assert.equal(await una.isVisible('#emparejar-sin-red'), false);
  await una.close();
  const ninguna = await abrirCon(() => datos(A, []));
  await ninguna.waitForSelector('#emparejar-sin-red', { state: 'visible' });
  for (const sel of ['#qr-emparejar', '#emparejar-camara', '#emparejar-a-mano', '#emparejar-elegir']) assert.equal(await ninguna.isVisible(sel), false, sel);
  assert.deepEqual(ninguna.errores, []);
  await ninguna.close();
});

it('al vencer pide otro código enseguida y solo redibuja el QR cuando cambia la dirección', async () => {
  // Primero A a punto de vencer, luego A otra vez (el mismo QR) y por fin B.
  const p = await abrirCon((n) => (n === 0 ? datos(A, ['192.168.1.20'], { vence_en_ms: 300 })
    : n === 1 ? datos(A, ['192.168.1.20'], { vence_en_ms: 1500 }) : datos(B, ['192.168.1.20'])));
  await p.waitForSelector('#qr-emparejar svg');
  await p.evaluate(() => { window.__svg = document.querySelector('#qr-emparejar svg'); });
  const mismo = await p.waitForFunction(() => emparejar.datos.vence_en_ms === 1500 &&
    { mismo: document.querySelector('#qr-emparejar svg') === window.__svg }).then((h) => h.jsonValue());
  assert.deepEqual(mismo, { mismo: true }, 'el mismo QR no se rehace');
  await esperar(() => p.preguntas.length >= 3, 3000, 'tercera pregunta');
  await esperar(async () => (await leerQRDe(p, '#qr-emparejar')) === 'http://192.168.1.20:8765/#' + B, 3000, 'QR con B');
  assert.equal(await p.evaluate(() => document.querySelector('#qr-emparejar svg') === window.__svg), false);
  assert.deepEqual(p.errores, []);
  await p.close();
});

it('si el programa dice que no es el PC (403), la tarjeta no se ve, no hay aviso y no vuelve a preguntar', async () => {
  const p = await abrirCon(() => ({ estado: 403, cuerpo: { error: 'solo_en_el_pc', mensaje: 'Esto solo se puede ver en el propio PC.' } }));
  await esperar(() => p.preguntas.length === 1, 5000, 'la pregunta');
  // Más que el intervalo de renovación: ninguna pregunta más.
  await pausa(6000);
  assert.equal(p.preguntas.length, 1);
  assert.equal(await p.isVisible('#emparejar'), false);
  assert.equal(await p.textContent('#toast'), '');
  assert.deepEqual(p.errores, []);
  await p.close();
});

it('con el PIN bloqueado lo dice y ofrece volver a permitirlo; el botón hace el POST, la tarjeta se refresca y el foco se queda en ella', async () => {
  let bloqueado = true;
  const permisos = [];
  let respuesta = { estado: 403, cuerpo: { error: 'solo_en_el_pc', mensaje: 'Esto solo se puede hacer en el propio PC.' } };
  const p = await abrirConfigurar(nav, servidor.url, {
    antes: async (pg) => {
      await responder(pg, '/api/emparejar', () => datos(A, ['192.168.1.20'], { pin_bloqueado: bloqueado }));
      await responder(pg, '/api/permitir_pin', (r) => {
        permisos.push([r.method(), r.postData()]);
        return respuesta;
      });
    }
  });
  await p.waitForSelector('#emparejar-bloqueo', { state: 'visible' });
  assert.equal(await p.textContent('#emparejar-bloqueo p'), 'El PIN está bloqueado por intentos desde la red. El código QR sigue funcionando.');
  const boton = p.getByRole('button', { name: 'Volver a permitir el PIN' });
  // Un rechazo se avisa y el aviso y el botón siguen.
  await boton.click();
  assert.equal(await textoToast(p), 'Esto solo se puede hacer en el propio PC.');
  assert.equal(await boton.isVisible(), true);
  respuesta = { cuerpo: { mensaje: 'El PIN vuelve a estar permitido.' } };
  bloqueado = false;
  await p.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await boton.focus();
  await p.keyboard.press('Enter');
  assert.equal(await textoToast(p), 'El PIN vuelve a estar permitido.');
  await p.waitForSelector('#emparejar-bloqueo', { state: 'hidden' });
  assert.equal(await p.evaluate(() => document.activeElement.id), 'emparejar-titulo');
  assert.deepEqual(permisos, [['POST', null], ['POST', null]]);
  assert.deepEqual(p.errores, []);
  await p.close();
});
