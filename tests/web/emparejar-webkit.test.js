'use strict';
// El emparejamiento por QR en WebKit de verdad (el motor de Safari): la dirección del QR entra en el panel sin PIN, una vez.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { leerQR } = require('../lib/qr');

const GASTADO = 'Este código QR ya se usó o caducó: escribe el PIN.';

let servidor;
let wk;

before(async () => {
  servidor = await arrancarServidor({ config: { pin: '4826' } });
  wk = await abrirWebKit(1024, 768);
});

after(async () => {
  if (wk) await wk.cerrar();
  if (servidor) await servidor.cerrar();
});

/* El estado del panel que importa aquí: dirección, token guardado, pantalla del PIN y su mensaje. */
const estadoPanel = (s) => s.executeScript('var o = document.getElementById("pin-overlay"); return { url: location.href, ' +
  'token: localStorage.getItem("vevodivuz_token"), pin: o.classList.contains("visible"), ' +
  'error: document.getElementById("pin-error").textContent, cuadros: document.querySelectorAll("#rejilla > .widget").length };');

it('WebKit: el QR de la configuración abre el panel emparejado; la misma dirección después pide el PIN', async (t) => {
  const s = wk.sesion;
  await s.get(servidor.url + 'configurar');
  await esperar(() => s.executeScript('return !!document.querySelector("#qr-emparejar svg") || (emparejar.datos && !emparejar.datos.direcciones.length)'),
    10000, 'tarjeta del QR');
  if (!(await s.executeScript('return !!document.querySelector("#qr-emparejar svg")'))) return t.skip('este equipo no tiene dirección en una red');
  // El QR lleva primero el nombre .local, que este WebKit no resuelve: se elige la primera IP.
  await s.executeScript('var sel = document.getElementById("emparejar-red"); for (var i = 0; i < sel.options.length; i++) {' +
    ' if (/^\\d/.test(sel.options[i].value)) { sel.value = sel.options[i].value; sel.dispatchEvent(new Event("change")); break; } }');
  // La página se abre desde el propio PC; la dirección del QR es otra del mismo equipo, así que el panel llega como una tableta.
  // El QR nuevo se dibuja tras el cambio: hasta entonces la captura aún trae el del nombre.
  let direccion = '';
  const m = await esperar(async () => {
    direccion = leerQR(Buffer.from(await s.takeScreenshot(), 'base64'));
    return /^(http:\/\/[\d.]+:(\d+)\/)#([0-9a-f]{32})$/.exec(direccion);
  }, 10000, 'QR con la IP').catch(() => assert.fail(direccion));
  assert.equal(Number(m[2]), servidor.puerto);
  const raiz = m[1];

  await s.get(direccion);
  const bien = await esperar(async () => {
    const e = await estadoPanel(s);
    return e.cuadros > 0 && e.token && e;
  }, 10000, 'panel emparejado');
  assert.equal(bien.url, raiz);
  assert.match(bien.token, /^[0-9a-f]{64}$/);
  assert.equal(bien.pin, false);

  // Otra visita sin token ni cookie: el código ya se gastó.
  await s.executeScript('localStorage.clear();');
  await s.manage().deleteAllCookies();
  await s.get('about:blank');
  await s.get(direccion);
  const gastado = await esperar(async () => {
    const e = await estadoPanel(s);
    return e.pin && e.error && e;
  }, 10000, 'pantalla del PIN');
  assert.deepEqual([gastado.url, gastado.error, gastado.token], [raiz, GASTADO, null]);

  // Un código nuevo que llega a la pestaña ya abierta (solo cambia el fragmento) empareja sin recargar.
  const nuevo = await servidor.pedir('GET', '/api/emparejar');
  assert.notEqual(nuevo.json.codigo, m[3]);
  await s.executeScript('window.marca = 1; location.hash = arguments[0];', '#' + nuevo.json.codigo);
  let ultimo;
  const otra = await esperar(async () => {
    ultimo = await estadoPanel(s);
    return !ultimo.pin && ultimo.token && ultimo;
  }, 10000, 'emparejado desde el fragmento').catch((e) => { throw new Error(e.message + ': ' + JSON.stringify(ultimo)); });
  assert.equal(otra.url, raiz);
  assert.equal(await s.executeScript('return window.marca;'), 1);
});
