'use strict';
// Un token por tableta en WebKit de verdad (el motor de Safari): la renovación del token en las dos páginas y la tarjeta
// "Tabletas emparejadas", con las rutas nuevas simuladas por un intermediario en 127.0.0.1.
const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { By } = require('selenium-webdriver');
const { arrancarServidor } = require('../lib/servidor');
const { abrirWebKit } = require('../lib/webkit');
const { esperar } = require('../lib/esperar');
const { cargarEnWebKit } = require('../lib/configurar');
const { abrirIntermediario } = require('../lib/intermediario');
const { TABLETAS, simularTabletas } = require('../lib/tabletas');

const VIEJO = 'f'.repeat(64);
const NUEVO = '0123456789abcdef'.repeat(4);

let servidor;
let intermediario;
let wk;
const sim = simularTabletas();

before(async () => {
  servidor = await arrancarServidor();
  // Quien llega con el token viejo recibe el nuevo en la respuesta, como lo hace el programa.
  intermediario = await abrirIntermediario(servidor.puerto, {
    responder: (p) => (p.ruta === '/api/tabletas' ? sim.responder(p.metodo, p.cuerpo) : null),
    cabeceras: (p) => (p.cabeceras['x-token'] === VIEJO ? { 'X-Token-Nuevo': NUEVO } : {})
  });
  wk = await abrirWebKit(1024, 768);
});

after(async () => {
  if (wk) await wk.cerrar();
  if (intermediario) await intermediario.cerrar();
  if (servidor) await servidor.cerrar();
});

/* Los tokens que llevaron las peticiones a la API desde la petición n. */
const tokensDesde = (n) => [...new Set(intermediario.peticiones.slice(n).filter((p) => p.ruta.startsWith('/api/')).map((p) => p.cabeceras['x-token']))];

it('WebKit: las dos páginas cambian el token viejo por el nuevo y la tarjeta de tabletas se dibuja y desconecta', async () => {
  const s = wk.sesion;
  await s.get(intermediario.url + 'configurar');
  await s.executeScript('localStorage.setItem("vevodivuz_token", arguments[0]);', VIEJO);
  await cargarEnWebKit(s, intermediario.url);
  await esperar(() => s.executeScript('return token === arguments[0] && localStorage.getItem("vevodivuz_token") === arguments[0];', NUEVO), 10000, 'token nuevo');
  await esperar(() => s.executeScript('return document.querySelectorAll("#tabletas-lista > li").length === 3;'), 10000, 'filas');
  const filas = await s.executeScript('return Array.prototype.map.call(document.querySelectorAll("#tabletas-lista > li"), function (li) {' +
    'return [li.querySelector(".tableta-nombre").textContent, !li.querySelector(".tableta-esta").hidden, li.querySelector("button").getAttribute("aria-label")]; });');
  assert.deepEqual(filas, TABLETAS.map((t) => [t.nombre, t.esta, 'Desconectar ' + t.nombre + (t.esta ? ' (este dispositivo)' : '')]));
  assert.equal(await s.executeScript('return window.__pwn;'), null);

  const n = intermediario.peticiones.length;
  const boton = await s.findElement(By.css('[data-tableta="' + TABLETAS[2].id + '"] button'));
  await s.executeScript('arguments[0].scrollIntoView({ block: "center" });', boton);
  await boton.click();
  await esperar(() => s.executeScript('return document.querySelectorAll("#tabletas-lista > li").length === 2;'), 10000, 'fila quitada');
  assert.deepEqual(sim.enviadas, [{ desconectar: TABLETAS[2].id }]);
  assert.equal(await s.executeScript('return document.activeElement.id;'), 'btn-desconectar-todas');
  assert.deepEqual(tokensDesde(n), [NUEVO]);
  assert.deepEqual(await s.executeScript('return window.__errores;'), []);

  // El panel, con el token viejo otra vez en el almacenamiento.
  await s.get(intermediario.url);
  await s.executeScript('localStorage.setItem("vevodivuz_token", arguments[0]); location.reload();', VIEJO);
  await esperar(() => s.executeScript('return document.readyState === "complete" && typeof token === "string" && token === arguments[0] && ' +
    'localStorage.getItem("vevodivuz_token") === arguments[0];', NUEVO), 10000, 'token nuevo en el panel');
  const m = intermediario.peticiones.length;
  // Con el flujo abierto el panel no sondea: se le pide una lectura de los ajustes.
  await s.executeScript('cargarPanel(true);');
  await esperar(() => tokensDesde(m).length > 0, 10000, 'otra petición del panel');
  assert.deepEqual(tokensDesde(m), [NUEVO]);
});
