'use strict';
// Controles del panel: cada uno envía su acción y el aviso cuenta el resultado.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, responder } = require('../lib/panel');

const FALLO = 'No se pudo. Revisa que ZUNEL Vizi siga abierto en el PC.';

let servidor;
let nav;
let carpeta;
let marca;

before(async () => {
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-programa-'));
  marca = path.join(carpeta, 'abierto.txt');
  const guion = path.join(carpeta, 'abrir.sh');
  fs.writeFileSync(guion, '#!/bin/sh\necho abierto > "' + marca + '"\n', { mode: 0o755 });
  servidor = await arrancarServidor();
  await cambiarConfig(servidor, (c) => {
    c.orientacion = '';
    c.widgets = [
      widget('acceso-guion', 'acceso', 0, 0, 4, 3, { nombre: 'Mi guion', icono: 'G', tipo_acceso: 'programa', target: guion }),
      widget('acceso-falta', 'acceso', 4, 0, 4, 3, { nombre: 'Sin destino', icono: 'F', tipo_acceso: 'nada' }),
      widget('media', 'multimedia', 0, 3, 10, 3),
      widget('rapidas', 'acciones', 10, 3, 6, 4, { opciones: { acciones: ['captura', 'inventada', 'explorador'] } }),
      widget('vacias', 'acciones', 8, 0, 4, 3, { opciones: { acciones: [] } })
    ];
  });
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

async function tieneAccion() {
  const r = await servidor.pedir('GET', '/api/accion');
  return r.estado === 405;
}

async function esperarAviso(p, texto) {
  await p.waitForFunction((t) => {
    const el = document.getElementById('toast');
    return el.classList.contains('visible') && el.textContent === t;
  }, texto, { timeout: 10000 });
}

describe('acciones contra el servidor real', () => {
  it('pulsar un acceso de tipo programa arranca el programa en el PC y avisa', async (t) => {
    if (!(await tieneAccion())) { t.skip('el servidor aún no tiene /api/accion'); return; }
    const p = await abrirPanel(nav, servidor.url);
    await p.click('[data-id="acceso-guion"]');
    await esperarAviso(p, 'Abriendo Mi guion');
    const limite = Date.now() + 5000;
    while (!fs.existsSync(marca) && Date.now() < limite) await new Promise((r) => setTimeout(r, 50));
    assert.equal(fs.readFileSync(marca, 'utf8'), 'abierto\n');
    await p.close();
  });

  it('un fallo con mensaje del servidor muestra ese mensaje', async (t) => {
    if (!(await tieneAccion())) { t.skip('el servidor aún no tiene /api/accion'); return; }
    const p = await abrirPanel(nav, servidor.url);
    await p.click('[data-id="acceso-falta"]');
    await esperarAviso(p, 'tipo de botón desconocido: nada');
    await p.close();
  });

  it('con el programa cerrado la pulsación muestra el aviso de reserva y el widget no cambia', async () => {
    const otro = await arrancarServidor({ config: { widgets: [widget('acceso-x', 'acceso', 0, 0, 4, 3, { nombre: 'X', icono: 'X' })] } });
    const p = await abrirPanel(nav, otro.url);
    const antes = await p.innerHTML('#rejilla');
    await otro.cerrar();
    await p.click('[data-id="acceso-x"]');
    await esperarAviso(p, FALLO);
    assert.equal(await p.innerHTML('#rejilla'), antes);
    await p.close();
  });
});

describe('cuerpos de cada control y avisos', () => {
  it('cada control envía su cuerpo; el éxito muestra el mensaje y, sin mensaje, nada', async () => {
    const enviados = [];
    const p = await abrirPanel(nav, servidor.url, {
      antes: (pg) => responder(pg, '/api/accion', (req) => {
        const b = JSON.parse(req.postData());
        enviados.push({ cuerpo: b, tipo: req.headers()['content-type'] });
        return { cuerpo: b.accion === 'rapida' && b.valor === 'explorador' ? {} : { mensaje: 'hecho ' + enviados.length } };
      })
    });
    const casos = [
      ['[data-id="acceso-guion"]', { accion: 'boton', id: 'acceso-guion' }],
      ['[data-id="media"] [data-media="anterior"]', { accion: 'media', valor: 'anterior' }],
      ['[data-id="media"] [data-media="play"]', { accion: 'media', valor: 'play' }],
      ['[data-id="media"] [data-media="siguiente"]', { accion: 'media', valor: 'siguiente' }],
      ['[data-id="media"] [data-media="silencio"]', { accion: 'media', valor: 'silencio' }],
      ['[data-id="rapidas"] [data-rapida="captura"]', { accion: 'rapida', valor: 'captura' }]
    ];
    for (const [selector, cuerpo] of casos) {
      await p.click(selector);
      await esperarAviso(p, 'hecho ' + (enviados.length || 1));
      assert.deepEqual(enviados[enviados.length - 1].cuerpo, cuerpo, selector);
      assert.equal(enviados[enviados.length - 1].tipo, 'application/json');
    }
    // Sin mensaje no se muestra aviso nuevo.
    await p.evaluate(() => { document.getElementById('toast').textContent = 'previo'; });
    const previos = enviados.length;
    await p.click('[data-id="rapidas"] [data-rapida="explorador"]');
    while (enviados.length === previos) await new Promise((r) => setTimeout(r, 20));
    await p.waitForTimeout(300);
    assert.deepEqual(enviados[previos].cuerpo, { accion: 'rapida', valor: 'explorador' });
    assert.equal(await p.textContent('#toast'), 'previo');
    // El deslizador de volumen muestra su valor mientras se mueve y envía al soltar.
    const n = enviados.length;
    await p.evaluate(() => {
      const s = document.querySelector('[data-id="media"] input[type=range]');
      s.value = '40';
      s.dispatchEvent(new Event('input'));
    });
    assert.equal(await p.textContent('[data-id="media"] .vol-valor'), '40 %');
    assert.equal(enviados.length, n);
    await p.evaluate(() => document.querySelector('[data-id="media"] input[type=range]').dispatchEvent(new Event('change')));
    await p.waitForFunction((k) => document.getElementById('toast').textContent === 'hecho ' + k, n + 1);
    assert.deepEqual(enviados[n].cuerpo, { accion: 'volumen', nivel: 40 });
    await p.close();
  });

  it('un fallo sin mensaje, un rechazo o una respuesta que no es JSON dan el aviso de reserva', async () => {
    const respuestas = [
      { estado: 400, cuerpo: { error: 'fallo', mensaje: 'control multimedia desconocido' } },
      { estado: 500, cuerpo: 'esto no es json' },
      'abortar',
      { estado: 401, cuerpo: { error: 'sin_autorizar' } }
    ];
    let i = 0;
    const p = await abrirPanel(nav, servidor.url, { antes: (pg) => responder(pg, '/api/accion', () => respuestas[i]) });
    const esperados = ['control multimedia desconocido', FALLO, FALLO, FALLO];
    for (i = 0; i < respuestas.length; i++) {
      await p.evaluate(() => { document.getElementById('toast').textContent = ''; });
      await p.click('[data-id="media"] [data-media="play"]');
      await esperarAviso(p, esperados[i]);
    }
    // El rechazo, el último, abrió además la pantalla del PIN.
    assert.ok(await p.evaluate(() => document.getElementById('pin-overlay').classList.contains('visible')));
    await p.close();
  });

  it('acciones rápidas: solo las conocidas, en su orden; una lista vacía deja solo el título', async () => {
    const p = await abrirPanel(nav, servidor.url);
    const r = await p.evaluate(() => ({
      rapidas: Array.from(document.querySelectorAll('[data-id="rapidas"] [data-rapida]')).map((b) => [b.getAttribute('data-rapida'), b.textContent]),
      vacias: document.querySelector('[data-id="vacias"]').textContent,
      botonesVacias: document.querySelectorAll('[data-id="vacias"] button').length
    }));
    assert.deepEqual(r.rapidas, [['captura', 'Captura de pantalla'], ['explorador', 'Explorador de archivos']]);
    assert.equal(r.vacias, 'vacias');
    assert.equal(r.botonesVacias, 0);
    await p.close();
  });

  it('un segundo aviso sustituye al primero y dura sus 2,6 s enteros', async () => {
    const p = await abrirPanel(nav, servidor.url, { antes: (pg) => pg.clock.install() });
    await p.evaluate(() => toast('uno'));
    await p.clock.runFor(2000);
    await p.evaluate(() => toast('dos'));
    await p.clock.runFor(2000);
    assert.deepEqual(await p.evaluate(() => [toastTimer !== null, document.getElementById('toast').className, document.getElementById('toast').textContent]),
      [true, 'visible', 'dos']);
    await p.clock.runFor(700);
    assert.equal(await p.evaluate(() => document.getElementById('toast').className), '');
    await p.close();
  });
});
