'use strict';
// El volumen real del PC en el panel (el programa de Linux con un wpctl de mentira en el PATH) y la pantalla del
// iPad encendida: bloqueo de pantalla donde existe y, si no, el vídeo mudo en bucle tras el primer toque.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { esperar } = require('../lib/esperar');
const { widget, cambiarConfig, abrirPanel, estadoControlado } = require('../lib/panel');

let servidor;
let nav;
let bin;

// Un wpctl que guarda el nivel en un archivo, como lo haría el de PipeWire.
const WPCTL = `#!/bin/sh
estado="$(dirname "$0")/volumen"
case "$1" in
  get-volume) cat "$estado";;
  set-volume) n="\${3%\\%}"; printf 'Volume: %s\\n' "$(echo "$n" | awk '{ printf "%.2f", $1 / 100 }')" > "$estado";;
  *) exit 1;;
esac
`;

before(async () => {
  bin = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-wpctl-'));
  fs.writeFileSync(path.join(bin, 'wpctl'), WPCTL, { mode: 0o755 });
  fs.writeFileSync(path.join(bin, 'volumen'), 'Volume: 0.37 [MUTED]\n');
  servidor = await arrancarServidor({ entorno: { PATH: bin + ':' + process.env.PATH } });
  nav = await abrirChromium();
  await cambiarConfig(servidor, (c) => {
    c.orientacion = '';
    c.widgets = [widget('multi', 'multimedia', 0, 0, 8, 3), widget('acc', 'acciones', 8, 0, 4, 4, { opciones: { acciones: ['silencio', 'bloquear'] } })];
  });
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  if (bin) fs.rmSync(bin, { recursive: true, force: true });
});

const audio = (p) => p.evaluate(() => {
  const d = document.querySelector('input[data-volumen]');
  const mudo = document.querySelector('.btn-media[data-media="silencio"]');
  return {
    deslizador: d.value, etiqueta: document.querySelector('.vol-valor').textContent,
    mudo: mudo.classList.contains('silenciado'), glifo: mudo.textContent,
    rapida: document.querySelector('[data-rapida="silencio"]').classList.contains('silenciado')
  };
});

describe('volumen del PC', () => {
  it('el deslizador y el silencio muestran lo que dice wpctl, y un nivel enviado queda en el PC', async () => {
    const p = await abrirPanel(nav, servidor.url);
    const r = await esperar(async () => {
      const a = await audio(p);
      return a.deslizador === '37' ? a : null;
    }, 12000, 'el volumen del PC en el panel');
    assert.deepEqual(r, { deslizador: '37', etiqueta: '37 %', mudo: true, glifo: '🔇', rapida: true });
    assert.equal((await servidor.pedir('GET', '/api/estado')).json.volumen, 37);

    await p.evaluate(() => {
      const d = document.querySelector('input[data-volumen]');
      d.value = '60';
      d.dispatchEvent(new Event('input'));
      d.dispatchEvent(new Event('change'));
    });
    await esperar(() => fs.readFileSync(path.join(bin, 'volumen'), 'utf8') === 'Volume: 0.60\n', 5000, 'wpctl set-volume');
    // El silencio de la lectura siguiente ya es el de wpctl (sin [MUTED]).
    await esperar(async () => {
      const a = await audio(p);
      return a.etiqueta === '60 %' && !a.mudo && a.glifo === '🔊';
    }, 10000, 'el nivel nuevo sin saltos atrás');
    await p.close();
  });

  it('mientras el dedo mueve el deslizador, un estado que llega no lo mueve', async () => {
    const p = await abrirPanel(nav, servidor.url, { antes: (pg) => estadoControlado(pg, { cpu: 1, volumen: 20, silencio: false }) });
    await p.waitForFunction(() => document.querySelector('.vol-valor').textContent === '20 %');
    await p.evaluate(() => {
      const d = document.querySelector('input[data-volumen]');
      d.dispatchEvent(new Event('mousedown'));
      d.value = '84';
      d.dispatchEvent(new Event('input'));
    });
    const n = await p.evaluate(() => canalEstado.aplicado);
    await p.evaluate(() => cargarEstado());
    await p.waitForFunction((m) => canalEstado.aplicado > m, n);
    const a = await audio(p);
    assert.deepEqual([a.deslizador, a.etiqueta], ['84', '84 %']);
    await p.close();
  });
});

describe('pantalla encendida', () => {
  const estado = (p) => p.evaluate(() => {
    const v = document.querySelector('video.video-pantalla');
    return {
      bloqueo: !!(pantalla.bloqueo && !pantalla.bloqueo.released),
      video: v ? { src: v.getAttribute('src'), enMarcha: !v.paused, bucle: v.loop, mudo: v.muted, enLinea: v.hasAttribute('playsinline'), t: v.currentTime } : null
    };
  });
  const ver = (p, oculta) => p.evaluate((o) => {
    Object.defineProperty(document, 'hidden', { value: o, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: o ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, oculta);

  it('con bloqueo de pantalla en el navegador: se toma al mostrarse y otra vez al volver a la vista', async () => {
    await cambiarConfig(servidor, (c) => { c.mantener_pantalla = true; });
    const p = await abrirPanel(nav, servidor.url);
    await esperar(async () => (await estado(p)).bloqueo, 5000, 'bloqueo');
    await p.evaluate(() => pantalla.bloqueo.release());
    await ver(p, true);
    await ver(p, false);
    await esperar(async () => (await estado(p)).bloqueo, 5000, 'bloqueo otra vez');
    assert.equal((await estado(p)).video, null);
    await p.close();
  });

  it('sin bloqueo (Safari por HTTP): tras el primer toque, un vídeo mudo, en línea y en bucle que corre mientras se ve', async () => {
    const p = await abrirPanel(nav, servidor.url, {
      antes: (pg) => pg.addInitScript(() => Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => undefined }))
    });
    await p.waitForTimeout(300);
    assert.deepEqual(await estado(p), { bloqueo: false, video: null }, 'nada antes del primer toque');
    await p.mouse.click(900, 700);
    const r = await esperar(async () => {
      const e = await estado(p);
      return e.video && e.video.enMarcha && e.video.t > 0.3 ? e : null;
    }, 8000, 'vídeo en marcha');
    assert.deepEqual(Object.assign({}, r.video, { t: 0 }), { src: '/pantalla.mp4', enMarcha: true, bucle: true, mudo: true, enLinea: true, t: 0 });
    await ver(p, true);
    assert.equal((await estado(p)).video.enMarcha, false, 'oculta, parado');
    await ver(p, false);
    await esperar(async () => (await estado(p)).video.enMarcha, 5000, 'de vuelta en marcha');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('con "mantener_pantalla" en false no hay ni bloqueo ni vídeo', async () => {
    await cambiarConfig(servidor, (c) => { c.mantener_pantalla = false; });
    for (const sinBloqueo of [false, true]) {
      const p = await abrirPanel(nav, servidor.url, {
        antes: (pg) => sinBloqueo && pg.addInitScript(() => Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => undefined }))
      });
      await p.mouse.click(900, 700);
      await p.waitForTimeout(800);
      assert.deepEqual(await estado(p), { bloqueo: false, video: null }, sinBloqueo ? 'sin bloqueo' : 'con bloqueo');
      await p.close();
    }
    await cambiarConfig(servidor, (c) => { c.mantener_pantalla = true; });
  });
});
