'use strict';
// Un token por tableta en Chromium: la renovación del token en las dos páginas y la tarjeta "Tabletas emparejadas",
// con las rutas simuladas y, al final, con las del programa.
const os = require('node:os');
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { abrirPanel } = require('../lib/panel');
const { abrirConfigurar, textoToast } = require('../lib/configurar');
const { esperar } = require('../lib/esperar');
const { TABLETAS, simularTabletas } = require('../lib/tabletas');

const VIEJO = 'f'.repeat(64);
const NUEVO = '0123456789abcdef'.repeat(4);

let servidor;
let nav;

before(async () => {
  servidor = await arrancarServidor({ config: { pin: '4321' } });
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

/* El token viejo en el almacenamiento, una sola vez por pestaña (una recarga no lo vuelve a poner). */
const conTokenViejo = (pg) => pg.addInitScript((t) => {
  if (!sessionStorage.getItem('hecho')) {
    sessionStorage.setItem('hecho', '1');
    localStorage.setItem('vevodivuz_token', t);
  }
}, VIEJO);

describe('renovación del token', () => {
  /* Cabeceras que no son un token: se ignoran y el viejo sigue yendo en cada petición. */
  const MALAS = [NUEVO.toUpperCase(), NUEVO.slice(1), NUEVO + '0', NUEVO.slice(1) + 'g', 'x'.repeat(64), NUEVO + ', ' + NUEVO, 'Bearer ' + NUEVO, NUEVO.slice(0, 32) + ' ' + NUEVO.slice(33)];

  /* Llama al `pedir` de la página contra una ruta simulada que contesta con la cabecera que toque. */
  async function probar(p) {
    let cabecera = null;
    const enviados = [];
    await p.route('**/api/eco', (route) => {
      enviados.push(route.request().headers()['x-token'] || '');
      return route.fulfill({ status: 200, contentType: 'application/json', headers: cabecera === null ? {} : { 'X-Token-Nuevo': cabecera }, body: '{}' });
    });
    const eco = () => p.evaluate(() => new Promise((r) => pedir('GET', '/api/eco', null, r, r)));
    for (const mala of MALAS) {
      cabecera = mala;
      await eco();
    }
    assert.equal(await p.evaluate(() => localStorage.getItem('vevodivuz_token')), VIEJO);
    cabecera = NUEVO;
    await eco();
    cabecera = null;
    await eco();
    assert.deepEqual(enviados, MALAS.map(() => VIEJO).concat([VIEJO, NUEVO]));
    assert.deepEqual(await p.evaluate(() => [token, localStorage.getItem('vevodivuz_token')]), [NUEVO, NUEVO]);
  }

  it('el panel guarda el token que le da el programa y lo usa desde la petición siguiente, sin redibujar', async () => {
    const p = await abrirPanel(nav, servidor.url, { antes: conTokenViejo });
    await p.evaluate(() => { window.__cuadro = document.querySelector('#rejilla > .widget'); });
    await probar(p);
    assert.equal(await p.evaluate(() => document.querySelector('#rejilla > .widget') === window.__cuadro), true);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('la configuración también, y el panel lo lee después de la misma clave', async () => {
    const p = await abrirConfigurar(nav, servidor.url, { antes: conTokenViejo });
    await probar(p);
    assert.deepEqual(p.errores, []);
    const panel = await nav.pagina();
    const primera = panel.waitForRequest((r) => r.url().includes('/api/'));
    await panel.goto(servidor.url);
    assert.equal((await primera).headers()['x-token'], NUEVO);
    await panel.close();
    await p.close();
  });
});

describe('tarjeta "Tabletas emparejadas"', () => {
  /* Las filas como se leen: nombre, marca de este dispositivo, datos a la vista y nombre accesible del botón. */
  const filas = (p) => p.$$eval('#tabletas-lista > li', (l) => l.map((li) => ({
    id: li.getAttribute('data-tableta'),
    nombre: li.querySelector('.tableta-nombre').textContent,
    esta: !li.querySelector('.tableta-esta').hidden,
    datos: Array.from(li.querySelectorAll('.tableta-detalle > span')).filter((s) => !s.hidden).map((s) => s.textContent),
    boton: li.querySelector('button').getAttribute('aria-label')
  })));
  const enfocado = (p) => p.evaluate(() => {
    const a = document.activeElement;
    const li = a.closest('li');
    return li ? 'fila ' + li.getAttribute('data-tableta') : a.id || a.tagName;
  });
  const ahora = new Date('2026-12-16T22:00:00Z');

  /* La configuración con "/api/tabletas" simulada, ya con sus filas; con `ajenas`, ninguna es este dispositivo. */
  async function abrirConTabletas(op) {
    const o = op || {};
    const sim = simularTabletas();
    if (o.ajenas) sim.lista.forEach((t) => { t.esta = false; });
    const p = await abrirConfigurar(nav, servidor.url, {
      antes: async (pg) => {
        if (o.antes) await o.antes(pg);
        await sim.instalar(pg);
      }
    });
    await p.waitForSelector('#tabletas-lista > li');
    return { p, sim };
  }

  it('una fila por tableta con sus datos en hora local; los nombres hostiles son texto; un sondeo solo toca lo que cambió', async () => {
    const { p, sim } = await abrirConTabletas({ antes: (pg) => pg.clock.install({ time: ahora }) });
    assert.deepEqual(await filas(p), [
      { id: TABLETAS[0].id, nombre: 'iPad', esta: true, datos: ['Dirección: 192.168.1.40', 'Última vez: hoy, 21:05', 'Emparejada: 3 dic 2026'], boton: 'Desconectar iPad (este dispositivo)' },
      { id: TABLETAS[1].id, nombre: '<img src=x onerror="window.__pwn=1">', esta: false,
        datos: ['Dirección: <b>10.0.0.9</b>', 'Última vez: ayer, 09:12', 'Emparejada: ayer, 08:00'], boton: 'Desconectar <img src=x onerror="window.__pwn=1">' },
      { id: TABLETAS[2].id, nombre: 'Teléfono de Ana', esta: false, datos: ['Última vez: 1 sept 2026', 'Emparejada: 1 sept 2026'], boton: 'Desconectar Teléfono de Ana' }
    ]);
    assert.equal(await p.evaluate(() => window.__pwn), undefined);
    assert.equal(await p.locator('#tabletas img, #tabletas b').count(), 0);
    assert.equal(await p.isVisible('#tabletas-vacia'), false);
    assert.equal(await p.isVisible('#btn-desconectar-todas'), true);
    assert.equal(await p.getByRole('button', { name: 'Desconectar Teléfono de Ana' }).count(), 1);
    // Va después de "Conectar el iPad" y antes del contenido.
    assert.deepEqual(await p.evaluate(() => [document.getElementById('emparejar').nextElementSibling.id, document.getElementById('tabletas').nextElementSibling.id]),
      ['tabletas', 'contenido']);

    // A los 30 s vuelve a preguntar: la de Ana se vio ahora y sube, entra una nueva; las otras filas no se reescriben.
    await p.evaluate(() => {
      window.__nodos = Array.from(document.querySelectorAll('#tabletas-lista > li'));
      window.__cambios = [];
      new MutationObserver((l) => l.forEach((m) => {
        const li = (m.target.nodeType === 1 ? m.target : m.target.parentNode).closest('li');
        if (li) window.__cambios.push(li.getAttribute('data-tableta'));
      })).observe(document.getElementById('tabletas-lista'), { subtree: true, childList: true, characterData: true, attributes: true });
    });
    sim.lista = [Object.assign({}, TABLETAS[2], { ultima_ms: ahora.getTime() - 60000, direccion: '192.168.1.77' }), TABLETAS[0], TABLETAS[1],
      { id: '00000000000000dd', nombre: 'iPad nuevo', direccion: '192.168.1.50', primera_ms: ahora.getTime(), ultima_ms: ahora.getTime(), esta: false }];
    const antes = sim.pedidas.length;
    await p.clock.runFor(29000);
    assert.equal(sim.pedidas.length, antes);
    await p.clock.runFor(1500);
    await p.waitForFunction(() => document.querySelectorAll('#tabletas-lista > li').length === 4);
    const r = await filas(p);
    assert.deepEqual(r.map((f) => f.id), sim.lista.map((t) => t.id));
    assert.deepEqual(r[0].datos, ['Dirección: 192.168.1.77', 'Última vez: hoy, 21:59', 'Emparejada: 1 sept 2026']);
    assert.deepEqual(await p.evaluate(() => {
      const ahora = Array.from(document.querySelectorAll('#tabletas-lista > li'));
      return window.__nodos.map((n) => ahora.indexOf(n));
    }), [1, 2, 0], 'las filas se mueven, no se rehacen');
    // La nueva se llena antes de entrar en la lista.
    assert.deepEqual([...new Set(await p.evaluate(() => window.__cambios))], [TABLETAS[2].id]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('"Desconectar" manda el id y quita la fila, con el foco en la siguiente; la que ya no estaba lo avisa', async () => {
    const { p, sim } = await abrirConTabletas({ ajenas: true });
    const [a, b, c] = TABLETAS.map((t) => t.id);
    await p.click(`[data-tableta="${a}"] button`);
    await p.waitForFunction((id) => !document.querySelector(`[data-tableta="${id}"]`), a);
    assert.equal(await enfocado(p), 'fila ' + b);
    // La última: el foco va a "Desconectar todas".
    await p.click(`[data-tableta="${c}"] button`);
    await p.waitForFunction((id) => !document.querySelector(`[data-tableta="${id}"]`), c);
    assert.equal(await enfocado(p), 'btn-desconectar-todas');
    // Otra pestaña ya la desconectó: el programa dice 404, se avisa y la lista se trae de nuevo, ya vacía.
    sim.lista = [];
    await p.focus(`[data-tableta="${b}"] button`);
    await p.keyboard.press('Enter');
    assert.equal(await textoToast(p), 'Esa tableta ya no está emparejada.');
    await p.waitForSelector('#tabletas-vacia', { state: 'visible' });
    assert.equal(await p.textContent('#tabletas-vacia'), 'Ninguna tableta emparejada todavía.');
    assert.equal(await p.isVisible('#btn-desconectar-todas'), false);
    assert.equal(await enfocado(p), 'tabletas-titulo');
    assert.deepEqual(sim.enviadas, [{ desconectar: a }, { desconectar: c }, { desconectar: b }]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('"Desconectar todas" pregunta antes; cancelada no manda nada y aceptada deja la lista vacía', async () => {
    const { p, sim } = await abrirConTabletas({ ajenas: true });
    const dialogos = [];
    p.on('dialog', (d) => dialogos.push(d.message()));
    p.respuestaDialogo = false;
    await p.click('#btn-desconectar-todas');
    await p.waitForTimeout(200);
    assert.deepEqual(sim.enviadas, []);
    assert.equal(await p.locator('#tabletas-lista > li').count(), 3);
    p.respuestaDialogo = true;
    await p.click('#btn-desconectar-todas');
    await p.waitForSelector('#tabletas-vacia', { state: 'visible' });
    assert.deepEqual(sim.enviadas, [{ desconectar_todas: true }]);
    assert.equal(dialogos.length, 2);
    assert.match(dialogos[0], /^¿Desconectar todas las tabletas\?/);
    assert.equal(await p.locator('#tabletas-lista > li').count(), 0);
    assert.equal(await enfocado(p), 'tabletas-titulo');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('desconectar este dispositivo pregunta, y su siguiente petición rechazada quita la tarjeta y pide el PIN', async () => {
    const { p, sim } = await abrirConTabletas();
    const dialogos = [];
    p.on('dialog', (d) => dialogos.push(d.message()));
    await p.click(`[data-tableta="${TABLETAS[0].id}"] button`);
    await p.waitForSelector('#pin-zona', { state: 'visible' });
    assert.equal(dialogos.length, 1);
    assert.match(dialogos[0], /^¿Desconectar este dispositivo\?/);
    assert.equal(await p.isVisible('#tabletas'), false);
    assert.equal(await enfocado(p), 'pin-input');
    assert.deepEqual(sim.enviadas, [{ desconectar: TABLETAS[0].id }]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});

describe('con el programa de verdad', () => {
  it('la tarjeta lista lo que el programa empareja y "Desconectar" lo saca de verdad', async () => {
    const p = await abrirConfigurar(nav, servidor.url);
    await p.waitForSelector('#tabletas', { state: 'visible' });
    assert.equal(await p.isVisible('#tabletas-vacia'), true);
    const ua = { 'User-Agent': 'Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X) AppleWebKit/601.1.46 Mobile/13G36 Safari/601.1' };
    const login = await servidor.pedir('POST', '/api/login', { pin: '4321' }, ua);
    assert.equal(login.estado, 200);
    await p.reload();
    await p.waitForSelector('#tabletas-lista > li');
    assert.match(await p.textContent('#tabletas-lista > li'), /iPad/);
    await p.getByRole('button', { name: 'Desconectar iPad' }).click();
    await p.waitForSelector('#tabletas-vacia', { state: 'visible' });
    // Desde el bucle, el nombre del PC con un dominio detrás cuenta como una tableta más.
    const comoTableta = { Host: os.hostname().split('.')[0] + '.lan', 'X-Token': login.json.token };
    assert.equal((await servidor.pedir('GET', '/api/panel', undefined, comoTableta)).estado, 401);
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});
