'use strict';
// Emparejar una tableta con el QR del PC: una red local con el PC y la tableta, cada uno con su navegador dentro.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const red = require('../lib/red');
const { arrancarServidor } = require('../lib/servidor');
const { abrirConfigurar, chromiumEnTableta, esperarContenido } = require('../lib/configurar');
const { esperar } = require('../lib/esperar');
const { leerQRDe } = require('../lib/qr');
const { vigilarPIN } = require('../lib/panel');

const PIN = '4826';
const GASTADO = 'Este código QR ya se usó o caducó: escribe el PIN.';

/* Abre una dirección en una pestaña nueva y apunta si la pantalla del PIN llegó a verse en algún momento. */
async function abrirPanel(nav, direccion) {
  const p = await nav.pagina(1024, 768);
  await vigilarPIN(p);
  await p.goto(direccion);
  return p;
}

/* Lo que contesta la ruta del emparejamiento a una petición hecha desde esa página. */
function pedirEmparejar(p, token) {
  return p.evaluate(async (t) => {
    const r = await fetch('/api/emparejar', { headers: t ? { 'X-Token': t } : {} });
    return { estado: r.status, cuerpo: await r.json() };
  }, token);
}

test('el QR de la configuración del PC empareja una tableta, una sola vez', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const local = await red.crearRedLocal();
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-emparejar-'));
  let servidor, navPC, navTableta, navOtra;
  t.after(async () => {
    for (const n of [navOtra, navTableta, navPC]) if (n) await n.cerrar();
    if (servidor) await servidor.cerrar();
    await local.cerrar();
    fs.rmSync(carpeta, { recursive: true, force: true });
  });
  servidor = await arrancarServidor({ config: { pin: PIN }, prefijo: ['ip', 'netns', 'exec', local.pc.nombre], host: local.pc.ipPrueba });
  navPC = await chromiumEnTableta(local.pc, carpeta);
  navTableta = await chromiumEnTableta(local.tableta, carpeta);
  const base = `http://${local.pc.ip}:${servidor.puerto}`;
  const qr = new RegExp('^' + base.replace(/\./g, '\\.') + '/#([0-9a-f]{32})$');

  let pc, direccion, token, tableta;
  await t.test('en el PC la tarjeta muestra el QR del nombre del PC, y la dirección y el PIN para escribirlos', async () => {
    pc = await abrirConfigurar(navPC, `http://127.0.0.1:${servidor.puerto}/`);
    await pc.waitForSelector('#qr-emparejar svg');
    const conNombre = await leerQRDe(pc, '#qr-emparejar');
    const nombre = await pc.evaluate(() => emparejar.datos.nombre_red);
    assert.match(nombre, /^[a-z0-9-]+\.local$/);
    const dirNombre = `http://${nombre}:${servidor.puerto}`;
    assert.equal(conNombre, dirNombre + '/#' + /#([0-9a-f]{32})$/.exec(conNombre)[1]);
    assert.equal(await pc.textContent('#emparejar-direccion'), dirNombre);
    assert.equal(await pc.textContent('#emparejar-pin'), 'PIN: ' + PIN);
    // Después, las dos direcciones del PC, con el mismo código. Esta tableta no resuelve .local: usa la IP.
    const otra = `http://${local.pc.ipPrueba}:${servidor.puerto}`;
    assert.deepEqual(await pc.$$eval('#emparejar-red option', (l) => l.map((o) => o.textContent)), [dirNombre, base, otra]);
    await pc.selectOption('#emparejar-red', local.pc.ip);
    direccion = await leerQRDe(pc, '#qr-emparejar');
    assert.match(direccion, qr);
    await pc.selectOption('#emparejar-red', local.pc.ipPrueba);
    assert.equal(await leerQRDe(pc, '#qr-emparejar'), otra + '/#' + qr.exec(direccion)[1]);
    assert.equal(await pc.textContent('#emparejar-direccion'), otra);
    await pc.selectOption('#emparejar-red', local.pc.ip);
    assert.equal(await leerQRDe(pc, '#qr-emparejar'), direccion);
    assert.deepEqual(pc.errores, []);
  });

  await t.test('la tableta abre la dirección del QR: panel sin PIN, token guardado y el código fuera de la barra y del historial', async () => {
    tableta = await abrirPanel(navTableta, direccion);
    token = await esperar(() => tableta.evaluate(() => document.querySelectorAll('#rejilla > .widget').length > 0 &&
      localStorage.getItem('vevodivuz_token')), 10000, 'panel emparejado');
    assert.match(token, /^[0-9a-f]{64}$/);
    assert.equal(tableta.url(), base + '/');
    assert.equal(await tableta.evaluate(() => window.__pinVisto), false, 'la pantalla del PIN no llegó a verse');
    assert.equal(await tableta.textContent('#toast'), 'iPad conectado al PC');
    const cdp = await tableta.context().newCDPSession(tableta);
    const { entries: historial } = await cdp.send('Page.getNavigationHistory');
    await cdp.detach();
    // Antes de la página solo está el about:blank de la pestaña nueva.
    assert.deepEqual(historial.map((e) => e.url).filter((u) => u !== 'about:blank'), [base + '/']);
    // El token es el de siempre: vale para las rutas guardadas, como el de un PIN escrito.
    const panel = await tableta.evaluate(async (tk) => (await fetch('/api/panel', { headers: { 'X-Token': tk } })).status, token);
    assert.equal(panel, 200);
    assert.deepEqual(tableta.errores, []);
  });

  await t.test('la tableta ya emparejada que vuelve a abrir el código gastado sigue entrando con su token', async () => {
    const login = tableta.waitForResponse((r) => r.url().endsWith('/api/login'));
    await tableta.goto(direccion);
    assert.equal((await login).status(), 401);
    // Tras el fallo la página prueba su token: cuando llega esa respuesta, ya decidió si mostrar el PIN.
    await tableta.waitForResponse((r) => r.url().endsWith('/api/estado') && r.status() === 200);
    assert.equal(tableta.url(), base + '/');
    assert.equal(await tableta.evaluate(() => localStorage.getItem('vevodivuz_token')), token);
    assert.equal(await tableta.evaluate(() => window.__pinVisto), false);
  });

  await t.test('la misma dirección en otra tableta muestra el PIN; el QR renovado del PC la empareja sin recargar', async () => {
    navOtra = await chromiumEnTableta(local.tableta, carpeta);
    const otra = await abrirPanel(navOtra, direccion);
    await otra.waitForSelector('#pin-overlay.visible');
    await otra.waitForFunction((m) => document.getElementById('pin-error').textContent === m, GASTADO);
    assert.equal(otra.url(), base + '/');
    assert.equal(await otra.evaluate(() => localStorage.getItem('vevodivuz_token')), null);

    // El PC cambia el código gastado por uno nuevo sin que nadie toque la página.
    const nueva = await esperar(async () => {
      const d = await leerQRDe(pc, '#qr-emparejar');
      return d !== direccion && d;
    }, 12000, 'QR renovado', 500);
    assert.match(nueva, qr);
    await otra.evaluate((h) => { window.marca = 'sin recargar'; location.hash = h; }, new URL(nueva).hash);
    await otra.waitForFunction(() => !document.getElementById('pin-overlay').classList.contains('visible') &&
      /^[0-9a-f]{64}$/.test(localStorage.getItem('vevodivuz_token') || ''));
    assert.equal(otra.url(), base + '/');
    assert.equal(await otra.evaluate(() => window.marca), 'sin recargar');
    assert.deepEqual(otra.errores, []);
  });

  await t.test('la ruta del emparejamiento contesta 403 a la tableta, aun con token, y su configuración no muestra la tarjeta', async () => {
    const negado = { estado: 403, cuerpo: { error: 'solo_en_el_pc', mensaje: 'Esto solo se puede ver en el propio PC.' } };
    assert.deepEqual(await pedirEmparejar(tableta, ''), negado);
    assert.deepEqual(await pedirEmparejar(tableta, token), negado);
    await tableta.goto(base + '/configurar');
    await esperarContenido(tableta);
    // La página preguntó y se quedó sin tarjeta y sin aviso de error.
    await esperar(() => tableta.evaluate(() => emparejar.parado), 5000, 'respuesta del emparejamiento');
    assert.equal(await tableta.isVisible('#emparejar'), false);
    assert.equal(await tableta.textContent('#toast'), '');
    assert.deepEqual(tableta.errores, []);
  });
});
