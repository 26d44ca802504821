'use strict';
// Los sondeos del panel durante días: uno a la vez por canal, respuestas viejas fuera, un 2xx que no es JSON,
// el PC fuera y de vuelta, la vuelta a la vista y la memoria tras horas de sondeos.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { pausa, esperar } = require('../lib/esperar');
const { widget, cambiarConfig, abrirPanel, responder, estadoControlado, instalarRedFalsa, medidorMemoria } = require('../lib/panel');

let servidor;
let nav;

const ESTADO = {
  cpu: 57, ram_pct: 25, ram_usada_gb: 3.96, ram_total_gb: 15.84, disco_pct: 18, disco_libre_gb: 390.6,
  uptime_seg: 90061, red: 'Conectado', ip: '192.168.1.20', version: '0.12.2', ciudad: 'X'
};

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
  await cambiarConfig(servidor, (c) => {
    c.orientacion = '';
    c.widgets = [
      widget('est', 'estado', 0, 0, 8, 3),
      widget('reloj', 'reloj', 8, 0, 4, 4, { opciones: { formato24: true, estilo: 'analogico' } }),
      widget('gl', 'grafica', 12, 0, 4, 4),
      widget('cal', 'calendario', 0, 3, 4, 5),
      widget('multi', 'multimedia', 4, 3, 8, 3)
    ];
  });
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

async function panel(antes, op) {
  let estado;
  const p = await abrirPanel(nav, servidor.url, Object.assign({
    antes: async (pg) => {
      if (antes) await antes(pg);
      estado = await estadoControlado(pg, ESTADO);
      await responder(pg, '/api/clima', { estado: 502, cuerpo: { error: 'sin_clima' } });
    }
  }, op || {}));
  p.estado = estado;
  return p;
}

const leer = (p) => p.evaluate(() => ({
  cpu: document.querySelector('[data-id="est"] [data-valor="cpu"]').textContent,
  pill: document.getElementById('conexion-texto').textContent,
  ok: document.getElementById('conexion').classList.contains('ok'),
  atenuado: document.getElementById('app').classList.contains('sin-conexion'),
  opacidad: parseFloat(getComputedStyle(document.querySelector('[data-id="est"] [data-valor="cpu"]')).opacity),
  historial: historialCPU.length
}));

describe('sondeos en orden', () => {
  it('mientras el PC tarda 7 s en el estado y 9 s en los ajustes, nunca hay dos peticiones del mismo tipo fuera y el tic que vence con otra fuera no sale', async () => {
    const fuera = { panel: 0, maxPanel: 0, peticionesPanel: 0 };
    const p = await panel(async (pg) => {
      await pg.route('**/api/panel', async (route) => {
        fuera.peticionesPanel += 1;
        fuera.panel += 1;
        fuera.maxPanel = Math.max(fuera.maxPanel, fuera.panel);
        const r = await servidor.pedir('GET', '/api/panel');
        await pausa(9000);
        fuera.panel -= 1;
        await route.fulfill({ status: 200, contentType: 'application/json', body: r.texto }).catch(() => {});
      });
    }, { esperar: false });
    p.estado.cuerpo = ESTADO;
    const responder7 = p.estado.responder;
    p.estado.responder = async (route, c) => { await pausa(7000); await responder7(route, c); };
    await pausa(20000);
    assert.equal(p.estado.maxFuera, 1, 'estado');
    assert.equal(fuera.maxPanel, 1, 'ajustes');
    // El tic que vence con otra fuera no sale: estado a los 0, 9 y 18 s; ajustes a los 0 y 16 s (no a los 9 y 18).
    assert.ok(p.estado.peticiones >= 2 && p.estado.peticiones <= 3, 'peticiones de estado: ' + p.estado.peticiones);
    assert.equal(fuera.peticionesPanel, 2, 'peticiones de ajustes');
    assert.equal((await leer(p)).cpu, '57 %');
    await p.close();
  });

  it('una respuesta más vieja que lo que se ve se descarta', async () => {
    const p = await panel((pg) => pg.clock.install({ time: new Date('2025-03-10T10:00:00Z') }));
    await p.waitForFunction(() => datosEstado !== null);
    p.estado.modo = 'retener';
    await p.evaluate(() => cargarEstado());
    await p.waitForFunction(() => canalEstado.enCurso);
    // La primera no vuelve: pasado su límite se da por perdida y sale otra.
    await p.clock.runFor(19000);
    await esperar(() => p.estado.retenidas.length === 2, 5000, 'la segunda petición');
    assert.equal(p.estado.maxFuera, 2, 'la perdida y la nueva; ninguna más');
    const antes = await leer(p);
    const [vieja, nueva] = p.estado.retenidas.splice(0);
    await p.estado.responder(nueva, Object.assign({}, ESTADO, { cpu: 20 }));
    await p.waitForFunction(() => document.querySelector('[data-id="est"] [data-valor="cpu"]').textContent === '20 %');
    await p.estado.responder(vieja, Object.assign({}, ESTADO, { cpu: 90 }));
    await p.clock.runFor(100);
    const r = await leer(p);
    assert.equal(r.cpu, '20 %');
    assert.equal(r.historial, antes.historial + 1);
    await p.close();
  });

  const noJson = [
    ['una página HTML (un portal cautivo)', '<html><body>Inicia sesión en la red</body></html>', 'text/html'],
    ['un cuerpo vacío', '', 'text/plain'],
    ['JSON que no es un objeto', 'null', 'application/json']
  ];
  for (const [nombre, cuerpo, tipo] of noJson) {
    it(`un 200 con ${nombre} no es un dato: los valores se quedan y el historial no crece`, async () => {
      const p = await panel();
      await p.waitForFunction(() => datosEstado !== null);
      const antes = await leer(p);
      Object.assign(p.estado, { cuerpo, tipo });
      const n = await p.evaluate(() => canalEstado.aplicado);
      await p.evaluate(() => cargarEstado());
      await p.waitForFunction((m) => canalEstado.aplicado > m, n);
      const r = await leer(p);
      assert.equal(r.cpu, antes.cpu);
      assert.equal(r.historial, antes.historial);
      assert.deepEqual([r.pill, r.ok], ['Sin conexión', false]);
      await p.close();
    });
  }
});

describe('el PC fuera y de vuelta', () => {
  for (const [nombre, modo] of [['rechaza la conexión', 'abortar'], ['no contesta', 'retener']]) {
    it(`cuando ${nombre}: "Sin conexión", los últimos valores atenuados y el reloj en marcha; vuelve solo en menos de 12 s`, async () => {
      const p = await panel();
      await p.waitForFunction(() => document.getElementById('conexion').classList.contains('ok'));
      await p.evaluate(() => { window.sinRecargar = true; });
      p.estado.modo = modo;
      await p.waitForFunction(() => !document.getElementById('conexion').classList.contains('ok'), null, { timeout: 15000 });
      const fuera = await leer(p);
      assert.equal(fuera.pill, 'Sin conexión');
      assert.equal(fuera.cpu, '57 %');
      assert.ok(fuera.atenuado, JSON.stringify(fuera));
      await p.waitForFunction(() => parseFloat(getComputedStyle(document.querySelector('[data-id="est"] [data-valor="cpu"]')).opacity) < 0.6);
      const aguja = () => p.evaluate(() => document.querySelector('[data-aguja-s]').getAttribute('transform'));
      const a1 = await aguja();
      await pausa(1100);
      assert.notEqual(await aguja(), a1, 'el segundero sigue');
      const sondeos = p.estado.peticiones;
      await pausa(3500);
      assert.ok(p.estado.peticiones - sondeos <= 2, 'sigue al paso de siempre: ' + (p.estado.peticiones - sondeos));
      p.estado.modo = 'responder';
      p.estado.cuerpo = Object.assign({}, ESTADO, { cpu: 12 });
      const t0 = Date.now();
      await p.waitForFunction(() => document.getElementById('conexion').classList.contains('ok'), null, { timeout: 12000 });
      const dentro = await leer(p);
      assert.deepEqual([dentro.pill, dentro.cpu, dentro.atenuado], ['PC conectado', '12 %', false]);
      assert.ok(await p.evaluate(() => window.sinRecargar === true), 'sin recargar');
      assert.ok(Date.now() - t0 < 12000);
      await p.close();
    });
  }
});

describe('vuelta a la vista', () => {
  it('al volver a la vista (el iPad despertó) pide estado y ajustes al momento', async () => {
    const p = await panel((pg) => pg.clock.install({ time: new Date('2025-03-10T10:00:00Z') }));
    await p.waitForFunction(() => datosEstado !== null && !canalEstado.enCurso && !canalPanel.enCurso);
    await p.clock.pauseAt(new Date('2025-03-10T10:00:30Z'));
    await p.waitForFunction(() => !canalEstado.enCurso && !canalPanel.enCurso);
    const ver = (oculta) => p.evaluate((o) => {
      Object.defineProperty(document, 'hidden', { value: o, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: o ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, oculta);
    const antes = { estado: p.estado.peticiones, panel: await p.evaluate(() => canalPanel.numero) };
    await ver(true);
    await pausa(300);
    assert.equal(p.estado.peticiones, antes.estado, 'oculta no pide nada');
    await ver(false);
    await p.waitForFunction((n) => canalPanel.numero > n, antes.panel);
    await pausa(300);
    assert.equal(p.estado.peticiones, antes.estado + 1);
    // El reloj es del contexto del navegador, no de la página: las pruebas siguientes lo necesitan en marcha.
    await p.clock.resume();
    await p.close();
  });
});

describe('memoria', () => {
  it('el montón JS no crece en diez horas de sondeos (con recolección antes de cada lectura)', async () => {
    const cfg = (await servidor.pedir('GET', '/api/panel')).json;
    const p = await abrirPanel(nav, servidor.url, {
      antes: async (pg) => {
        await pg.clock.install({ time: new Date('2025-03-10T08:00:00Z') });
        await instalarRedFalsa(pg, cfg);
      }
    });
    const medir = await medidorMemoria(p);
    const hora = 3600 * 1000;
    await p.clock.runFor(hora);
    const inicio = await medir();
    const lecturas = [];
    for (let h = 0; h < 9; h += 3) {
      await p.clock.runFor(3 * hora);
      lecturas.push(await medir());
    }
    const fin = lecturas[lecturas.length - 1];
    const sondeos = await p.evaluate(() => canalEstado.aplicado);
    assert.ok(sondeos >= 3300, 'sondeos de estado: ' + sondeos);
    assert.equal(fin.nodos, inicio.nodos, 'nodos ' + JSON.stringify(lecturas));
    assert.equal(fin.oyentes, inicio.oyentes);
    assert.ok(fin.heap - inicio.heap < 256 * 1024, 'montón: ' + inicio.heap + ' -> ' + lecturas.map((l) => l.heap).join(', '));
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});
