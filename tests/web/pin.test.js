'use strict';
// El PIN desde una "tableta": Chromium dentro de un espacio de red propio habla con el PC por la red de prueba.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const red = require('../lib/red');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { cambiarConfig, esperarRender } = require('../lib/panel');

const PIN = '4826';
let servidor;
let tableta;
let nav;
let carpeta;

before(async () => {
  servidor = await arrancarServidor({ config: { pin: PIN } });
  tableta = await red.crearTableta();
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-tableta-'));
  const envoltorio = path.join(carpeta, 'chromium-tableta');
  fs.writeFileSync(envoltorio, '#!/bin/sh\nexec ip netns exec ' + tableta.nombre + ' /usr/bin/chromium "$@"\n', { mode: 0o755 });
  nav = await abrirChromium(envoltorio);
});

after(async () => {
  if (nav) await nav.cerrar();
  if (tableta) await tableta.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

const puntos = (p) => p.textContent('#pin-puntos');
const pinVisible = (p) => p.evaluate(() => document.getElementById('pin-overlay').classList.contains('visible'));

async function teclear(p, teclas) {
  for (const k of teclas) await p.click(`#teclado [data-tecla="${k}"]`);
}

describe('PIN desde la tableta', () => {
  it('rechazo, dígitos que sobreviven a los sondeos, PIN malo, PIN bueno y token guardado', async () => {
    const p = await nav.pagina(1024, 768);
    const rechazosEstado = [];
    const cabeceras = [];
    p.on('response', (r) => { if (r.url().endsWith('/api/estado') && r.status() === 401) rechazosEstado.push(Date.now()); });
    p.on('request', (r) => { if (r.url().includes('/api/')) cabeceras.push([r.url().replace(/^.*\/api\//, ''), r.headers()]); });
    await p.goto(`http://${tableta.ipPC}:${servidor.puerto}/`);
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'));
    assert.equal(await puntos(p), '····');
    await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'Sin conexión');
    assert.equal(await p.evaluate(() => document.querySelectorAll('#rejilla > *').length), 0);

    // Dos dígitos y "Borrar" uno; lo tecleado sobrevive a los sondeos rechazados.
    await teclear(p, ['7', '1', 'Borrar', '9']);
    assert.equal(await puntos(p), '●●··');
    const antes = rechazosEstado.length;
    await p.waitForTimeout(3600);
    assert.ok(rechazosEstado.length > antes, 'hubo sondeos rechazados mientras tanto');
    assert.equal(await puntos(p), '●●··');
    assert.equal(await pinVisible(p), true);

    // Un PIN malo vacía los puntos y muestra el mensaje del programa.
    await teclear(p, ['0', '0']);
    await p.waitForFunction(() => document.getElementById('pin-error').textContent !== '');
    assert.equal(await p.textContent('#pin-error'), 'PIN incorrecto. Revisa el número en la ventana del PC.');
    assert.equal(await puntos(p), '····');
    assert.equal(await p.textContent('#toast'), '', 'los fallos del PIN nunca salen como aviso');

    // Una tecla borra el error; cuatro dígitos buenos entran sin tecla de confirmar.
    await teclear(p, [PIN[0]]);
    assert.equal(await p.textContent('#pin-error'), '');
    await teclear(p, PIN.slice(1).split(''));
    await p.waitForFunction(() => !document.getElementById('pin-overlay').classList.contains('visible'));
    await p.waitForFunction(() => document.getElementById('toast').classList.contains('visible') &&
      document.getElementById('toast').textContent === 'iPad conectado al PC');
    const token = await p.evaluate(() => localStorage.getItem('vevodivuz_token'));
    assert.match(token, /^[0-9a-f]{64}$/);
    await esperarRender(p);
    await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'PC conectado');

    // Después del acceso cada petición lleva el token y el tipo JSON, también las lecturas.
    const tras = cabeceras.filter(([ruta, h]) => ruta === 'panel' && h['x-token']);
    assert.ok(tras.length >= 1);
    assert.equal(tras[0][1]['x-token'], token);
    assert.equal(tras[0][1]['content-type'], 'application/json');
    const login = cabeceras.filter(([ruta]) => ruta === 'login');
    assert.ok(login.length >= 2);

    // Un PIN nuevo guardado en el PC devuelve la tableta a la pantalla del PIN en el siguiente sondeo.
    await cambiarConfig(servidor, (c) => { c.pin = '1357'; });
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'), null, { timeout: 10000 });
    assert.equal(await puntos(p), '····');
    assert.equal(await p.evaluate(() => localStorage.getItem('vevodivuz_token')), token, 'el token guardado se queda hasta un acceso nuevo');
    await teclear(p, ['1', '3', '5', '7']);
    await p.waitForFunction(() => !document.getElementById('pin-overlay').classList.contains('visible'));
    assert.notEqual(await p.evaluate(() => localStorage.getItem('vevodivuz_token')), token);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('un PIN bloqueado o demasiados intentos: la frase del programa, entera y en pocas líneas, en un iPad mini vertical y en un teléfono', async () => {
    const MENSAJES = [
      { error: 'pin_bloqueado', mensaje: 'El PIN está bloqueado por intentos desde la red: empareja con el código QR del PC o desbloquéalo allí.' },
      { error: 'demasiados_intentos', mensaje: 'Espera 45 segundos e inténtalo de nuevo.' }
    ];
    const p = await nav.pagina(768, 1024);
    let cuerpo;
    // Un token que ya no vale: la pantalla del PIN sale aunque la tableta tenga la galleta de un acceso anterior.
    await p.addInitScript(() => localStorage.setItem('vevodivuz_token', 'f'.repeat(64)));
    await p.route('**/api/login', (r) => r.fulfill({ status: 429, contentType: 'application/json', body: JSON.stringify(cuerpo) }));
    await p.goto(`http://${tableta.ipPC}:${servidor.puerto}/`);
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'));
    assert.equal(await p.getAttribute('#pin-error', 'role'), 'alert');
    for (const [ancho, alto] of [[768, 1024], [390, 844]]) {
      await p.setViewportSize({ width: ancho, height: alto });
      for (const c of MENSAJES) {
        cuerpo = c;
        await teclear(p, ['1', '2', '3', '4']);
        await p.waitForFunction(() => document.getElementById('pin-error').textContent !== '');
        const m = await p.evaluate(() => {
          const e = document.getElementById('pin-error');
          const r = e.getBoundingClientRect();
          const caja = document.querySelector('.pin-caja').getBoundingClientRect();
          const teclado = document.getElementById('teclado').getBoundingClientRect();
          return {
            texto: e.textContent, lineas: Math.round(r.height / parseFloat(getComputedStyle(e).lineHeight)), sobra: e.scrollWidth - e.clientWidth,
            cabe: caja.top >= 0 && caja.left >= 0 && caja.right <= innerWidth && teclado.bottom <= innerHeight
          };
        });
        const donde = ancho + 'x' + alto + ' ' + c.error;
        assert.equal(m.texto, c.mensaje, donde);
        assert.ok(m.lineas <= 3 && m.sobra === 0 && m.cabe, donde + ': ' + JSON.stringify(m));
        assert.equal(await puntos(p), '····');
        await teclear(p, ['Borrar']);
        assert.equal(await p.textContent('#pin-error'), '');
      }
    }
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('un token guardado que el programa ya no acepta abre el PIN en el primer sondeo', async () => {
    const p = await nav.pagina(1024, 768);
    await p.addInitScript(() => {
      if (!sessionStorage.getItem('hecho')) {
        sessionStorage.setItem('hecho', '1');
        localStorage.setItem('vevodivuz_token', 'f'.repeat(64));
      }
    });
    await p.goto(`http://${tableta.ipPC}:${servidor.puerto}/`);
    await p.waitForFunction(() => document.getElementById('pin-overlay').classList.contains('visible'));
    assert.equal(await p.evaluate(() => token), 'f'.repeat(64));
    await p.close();
  });
});
