'use strict';
// El panel y la configuración con el flujo de eventos: un guardado llega sin sondeos, el volumen de un `pactl
// subscribe` de mentira mueve el deslizador, un flujo cortado o callado vuelve a los sondeos y después al flujo, un
// PIN nuevo lleva al PIN, y la configuración avisa de un guardado ajeno sin tocar lo que se está editando.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { abrirConfigurar } = require('../lib/configurar');
const { widget, cambiarConfig, abrirPanel } = require('../lib/panel');
const { esperar, pausa } = require('../lib/esperar');

const PACTL = `#!/bin/sh
d="$ZV_SONIDO"
case "$1" in
  subscribe) while :; do if [ -e "$d/cambio" ]; then rm -f "$d/cambio"; echo "Event 'change' on sink #0"; fi; sleep 0.05; done ;;
  get-sink-volume) n=$(cat "$d/nivel"); echo "Volume: front-left: 1000 /  $n% / -9 dB" ;;
  get-sink-mute) echo "Mute: no" ;;
  *) exit 1 ;;
esac
`;

let servidor;
let nav;
let sonido;

before(async () => {
  sonido = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-sonido-'));
  fs.mkdirSync(path.join(sonido, 'bin'));
  fs.writeFileSync(path.join(sonido, 'bin', 'pactl'), PACTL, { mode: 0o755 });
  fs.writeFileSync(path.join(sonido, 'bin', 'wpctl'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  fs.writeFileSync(path.join(sonido, 'nivel'), '30');
  servidor = await arrancarServidor({ entorno: { PATH: path.join(sonido, 'bin') + ':/usr/bin:/bin', ZV_SONIDO: sonido } });
  nav = await abrirChromium();
  await cambiarConfig(servidor, (c) => {
    c.orientacion = '';
    c.titulo = 'Antes';
    c.widgets = [widget('est', 'estado', 0, 0, 8, 3), widget('multi', 'multimedia', 8, 0, 8, 3)];
  });
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  if (sonido) fs.rmSync(sonido, { recursive: true, force: true });
});

/* Cuenta las peticiones de sondeo y las de flujo que hace la página. */
function contar(p) {
  const c = { estado: 0, panel: 0, eventos: 0 };
  p.on('request', (r) => {
    const ruta = new URL(r.url()).pathname;
    if (ruta === '/api/estado') c.estado += 1;
    if (ruta === '/api/panel') c.panel += 1;
    if (ruta === '/api/eventos') c.eventos += 1;
  });
  return c;
}

const abierto = (p) => p.evaluate(() => flujoAbierto);

describe('panel con flujo', () => {
  it('un guardado en el PC llega y redibuja una vez, sin sondeos mientras el flujo está abierto', async () => {
    const p = await abrirPanel(nav, servidor.url, { flujo: true });
    const c = contar(p);
    await esperar(() => abierto(p), 10000, 'flujo abierto');
    await p.evaluate(() => {
      window.__renders = 0;
      const r = renderizar;
      renderizar = function () { window.__renders += 1; r(); };
    });
    const antes = { estado: c.estado, panel: c.panel };
    await pausa(9000);
    await cambiarConfig(servidor, (cfg) => { cfg.titulo = 'Después'; });
    await p.waitForFunction(() => document.getElementById('titulo-panel').textContent === 'Después', null, { timeout: 3000 });
    await pausa(500);
    assert.deepEqual({ estado: c.estado, panel: c.panel }, antes, 'ningún sondeo de estado ni de ajustes');
    assert.equal(await p.evaluate(() => window.__renders), 1);
    // El estado sigue llegando por el flujo: la gráfica crece y la píldora dice conectado.
    assert.equal(await p.textContent('#conexion-texto'), 'PC conectado');
    assert.ok(await p.evaluate(() => historialCPU.length) >= 3);
    await p.close();
  });

  it('el volumen que avisa `pactl subscribe` mueve el deslizador, que no se toca bajo el dedo', async () => {
    const p = await abrirPanel(nav, servidor.url, { flujo: true });
    await esperar(() => abierto(p), 10000, 'flujo abierto');
    const valor = () => p.evaluate(() => document.querySelector('input[data-volumen]').value);
    fs.writeFileSync(path.join(sonido, 'nivel'), '72');
    fs.writeFileSync(path.join(sonido, 'cambio'), '');
    await esperar(async () => (await valor()) === '72', 3000, 'deslizador en 72');
    await p.evaluate(() => { document.querySelector('input[data-volumen]').arrastrando = true; });
    fs.writeFileSync(path.join(sonido, 'nivel'), '15');
    fs.writeFileSync(path.join(sonido, 'cambio'), '');
    await pausa(1500);
    assert.equal(await valor(), '72', 'bajo el dedo no se mueve');
    await p.close();
  });

  it('cortado o callado vuelve a los sondeos al momento y después al flujo', { timeout: 90000 }, async () => {
    let pedidos = 0;
    let c;
    let sondeoTrasCorte = 0;
    const p = await abrirPanel(nav, servidor.url, {
      flujo: true,
      antes: async (pg) => {
        c = contar(pg);
        await pg.route('**/api/eventos', async (route) => {
          pedidos += 1;
          // El primero se corta tras un evento; el segundo no dice nada nunca; el tercero es el de verdad.
          if (pedidos === 1) {
            setTimeout(() => { sondeoTrasCorte = c.estado; }, 0);
            return route.fulfill({ status: 200, contentType: 'text/event-stream', body: 'event: estado\ndata: {"cpu":1}\n\n' });
          }
          if (pedidos === 2) return undefined;
          return route.continue();
        });
      }
    });
    await esperar(() => pedidos >= 2, 10000, 'reintento tras el corte');
    // Al cortarse, un sondeo sale sin esperar al temporizador de 3 s.
    await esperar(() => c.estado > sondeoTrasCorte, 2000, 'sondeo al cortarse');
    assert.equal(await abierto(p), false);
    // Callado: los sondeos siguen cada 3 s y a los 20 s se deja ese flujo.
    const e0 = c.estado;
    await pausa(10000);
    assert.ok(c.estado - e0 >= 2, 'sondeos con el flujo callado');
    await esperar(() => pedidos >= 3, 30000, 'tercer intento');
    await esperar(() => abierto(p), 10000, 'de vuelta al flujo');
    const e1 = c.estado;
    await pausa(7000);
    assert.ok(c.estado - e1 <= 1, 'con el flujo abierto no se sondea');
    await p.close();
  });

  it('un PIN nuevo corta el flujo y el panel pide el PIN', async () => {
    const tablet = await abrirChromiumTableta();
    try {
      const p = await tablet.abrir();
      await esperar(() => abierto(p), 10000, 'flujo abierto en la tableta');
      await cambiarConfig(servidor, (cfg) => { cfg.pin = '2468'; });
      await p.waitForSelector('#pin-overlay.visible', { timeout: 10000 });
      assert.equal(await abierto(p), false);
    } finally {
      await tablet.cerrar();
      await cambiarConfig(servidor, (cfg) => { cfg.pin = ''; });
    }
  });
});

/* Un Chromium en una tableta de la red, ya emparejado con el PIN del programa. */
async function abrirChromiumTableta() {
  const red = require('../lib/red');
  const { chromiumEnTableta } = require('../lib/configurar');
  const motivo = red.puedeCrear();
  if (motivo) throw new Error(motivo);
  const tableta = await red.crearTableta();
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-flujo-'));
  const navT = await chromiumEnTableta(tableta, carpeta);
  const base = 'http://' + tableta.ipPC + ':' + servidor.puerto + '/';
  return {
    async abrir() {
      await cambiarConfig(servidor, (cfg) => { cfg.pin = '1357'; });
      const p = await navT.pagina(1024, 768);
      const r = await p.request.post(base + 'api/login', { data: { pin: '1357' } });
      assert.equal(r.status(), 200);
      const { token } = await r.json();
      await p.addInitScript((t) => localStorage.setItem('vevodivuz_token', t), token);
      await p.goto(base);
      return p;
    },
    async cerrar() {
      await navT.cerrar();
      await tableta.cerrar();
      fs.rmSync(carpeta, { recursive: true, force: true });
    }
  };
}

describe('configuración con el flujo', () => {
  it('un guardado ajeno se anuncia sin mover el foco ni tocar lo editado; uno propio no', async () => {
    const p = await abrirConfigurar(nav, servidor.url);
    await esperar(() => p.evaluate(() => flujoAjustes !== null && flujoAjustes.readyState === 1), 10000, 'flujo de la configuración');
    await pausa(500);
    assert.equal(await p.textContent('#aviso-ajeno'), '');
    // Un guardado propio: sin aviso.
    await p.fill('#g-titulo', 'Propio');
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    await pausa(1500);
    assert.equal(await p.textContent('#aviso-ajeno'), '');
    // Un cambio sin guardar, y otro dispositivo guarda.
    await p.fill('#g-titulo', 'Mío sin guardar');
    await cambiarConfig(servidor, (cfg) => { cfg.ciudad = 'Otra'; });
    await p.waitForFunction(() => document.getElementById('aviso-ajeno').textContent !== '', null, { timeout: 5000 });
    assert.equal(await p.textContent('#aviso-ajeno'),
      'Los ajustes se han guardado desde otro dispositivo. Recarga la página para verlos; tus cambios sin guardar siguen aquí.');
    assert.equal(await p.getAttribute('#aviso-ajeno', 'role'), 'status');
    assert.equal(await p.inputValue('#g-titulo'), 'Mío sin guardar');
    assert.equal(await p.evaluate(() => document.activeElement.id), 'g-titulo');
    assert.notEqual(await p.inputValue('#g-ciudad'), 'Otra', 'lo de la página no se sobrescribe');
    await p.close();
  });
});
