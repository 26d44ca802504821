'use strict';
// "/api/eventos" en el programa de Linux: quién puede oírlo, el orden de los eventos, el tope por dirección, el
// volumen avisado por un `pactl subscribe` de mentira o leído cada segundo, muchos flujos con una lectura del PC
// por tic, y un oyente que no lee.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { arrancarServidor, peticion } = require('../lib/servidor');
const { abrirFlujo, flujoEnTableta } = require('../lib/eventos');
const { esperar, pausa } = require('../lib/esperar');
const red = require('../lib/red');

// Sonido de mentira: el nivel y el silencio en archivos; `pactl subscribe` avisa cuando aparece "cambio".
const PACTL = `#!/bin/sh
d="$ZV_SONIDO"
case "$1" in
  subscribe)
    while :; do
      if [ -e "$d/cambio" ]; then rm -f "$d/cambio"; echo "Event 'change' on sink #0"; fi
      sleep 0.05
    done ;;
  get-sink-volume) echo x >> "$d/lecturas"; n=$(cat "$d/nivel"); echo "Volume: front-left: 1000 /  $n% / -9 dB,   front-right: 1000 /  $n% / -9 dB" ;;
  get-sink-mute) echo "Mute: $(cat "$d/mudo")" ;;
  *) exit 1 ;;
esac
`;
const WPCTL = `#!/bin/sh
d="$ZV_SONIDO"
[ -e "$d/sin-wpctl" ] && exit 1
[ "$1" = get-volume ] || exit 1
echo x >> "$d/lecturas"
m=""; [ "$(cat "$d/mudo")" = yes ] && m=" [MUTED]"
echo "Volume: 0.$(printf %02d "$(cat "$d/nivel")")$m"
`;

/* Una carpeta con los programas de sonido de mentira; `conPactl` false deja solo wpctl. */
function sonido(t, conPactl) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-sonido-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'wpctl'), WPCTL, { mode: 0o755 });
  if (conPactl) {
    fs.writeFileSync(path.join(bin, 'pactl'), PACTL, { mode: 0o755 });
    fs.writeFileSync(path.join(dir, 'sin-wpctl'), '');
  }
  const s = {
    dir,
    entorno: { PATH: bin + ':/usr/bin:/bin', ZV_SONIDO: dir },
    poner(nivel, mudo) {
      fs.writeFileSync(path.join(dir, 'nivel'), String(nivel));
      fs.writeFileSync(path.join(dir, 'mudo'), mudo ? 'yes' : 'no');
      fs.writeFileSync(path.join(dir, 'cambio'), '');
    },
    lecturas() {
      try { return fs.readFileSync(path.join(dir, 'lecturas'), 'utf8').length / 2; } catch (e) { return 0; }
    }
  };
  s.poner(30, false);
  fs.rmSync(path.join(dir, 'cambio'));
  return s;
}

function hilos(pid) { return Number(/Threads:\s+(\d+)/.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8'))[1]); }

/* El número de hilos más bajo de unas cuantas miradas: una lectura del volumen corre un momento en un hilo suyo. */
async function hilosQuietos(pid) {
  let m = Infinity;
  for (let i = 0; i < 8; i++) {
    m = Math.min(m, hilos(pid));
    await pausa(150);
  }
  return m;
}

test('desde una tableta: la cookie abre el flujo, el orden de los eventos, ocho por dirección y un PIN nuevo lo corta', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const servidor = await arrancarServidor({ config: { pin: '4321' } });
  const tableta = await red.crearTableta();
  const flujos = [];
  t.after(async () => { for (const f of flujos) f.cerrar(); await tableta.cerrar(); await servidor.cerrar(); });
  const url = 'http://' + tableta.ipPC + ':' + servidor.puerto + '/api/eventos';
  const entrada = tableta.ejecutar('curl', ['-s', '-i', '-H', 'Content-Type: application/json', '--data-binary', '{"pin":"4321"}',
    'http://' + tableta.ipPC + ':' + servidor.puerto + '/api/login']);
  const cookie = /Set-Cookie: (vevodivuz=[0-9a-f]{64})/i.exec(entrada.stdout)[1];

  const sin = flujoEnTableta(tableta, url);
  flujos.push(sin);
  await esperar(() => sin.cerrado, 10000, 'el flujo sin cookie termina');
  assert.strictEqual(sin.estado, 401);

  const abrir = () => {
    const f = flujoEnTableta(tableta, url, { Cookie: cookie });
    flujos.push(f);
    return f;
  };
  const primero = abrir();
  await esperar(() => primero.eventos.length >= 2, 10000, 'panel y estado');
  assert.strictEqual(primero.estado, 200);
  assert.match(primero.cabecera, /content-type: text\/event-stream/i);
  assert.deepStrictEqual(primero.eventos.slice(0, 2).map((e) => e.evento), ['panel', 'estado']);
  assert.ok(primero.eventos[1].id > primero.eventos[0].id);
  assert.deepStrictEqual(primero.eventos[0].json, (await servidor.pedir('GET', '/api/panel')).json);
  assert.strictEqual(typeof primero.eventos[1].json.cpu, 'number');

  // Ocho flujos más desde la misma dirección: el más viejo deja su sitio y los otros siguen.
  const otros = [];
  for (let i = 0; i < 8; i++) {
    otros.push(abrir());
    await esperar(() => otros[i].eventos.length >= 1, 10000, 'flujo ' + i);
  }
  await esperar(() => primero.cerrado, 5000, 'el primero se cierra');
  await pausa(500);
  assert.ok(otros.every((f) => !f.cerrado));
  // Un sondeo de la misma tableta sigue entrando.
  assert.strictEqual(tableta.ejecutar('curl', ['-s', '-o', '/dev/null', '-w', '%{http_code}', '-H', 'Cookie: ' + cookie,
    'http://' + tableta.ipPC + ':' + servidor.puerto + '/api/estado']).stdout, '200');

  // Los ids siguen un solo contador: los eventos de un flujo suben.
  await esperar(() => otros[7].de('estado').length >= 2, 8000, 'un tic');
  const ids = otros[7].eventos.map((e) => e.id);
  assert.deepStrictEqual(ids, ids.slice().sort((a, b) => a - b));

  // Un PIN fijo nuevo desconecta las tabletas: sus flujos se cortan al siguiente tic.
  const cfg = (await servidor.pedir('GET', '/api/config')).json;
  cfg.pin = '9876';
  assert.strictEqual((await servidor.pedir('POST', '/api/config', cfg)).estado, 200);
  await esperar(() => otros.every((f) => f.cerrado), 8000, 'flujos cortados tras el PIN nuevo');
  return undefined;
});

test('volumen por `pactl subscribe` de mentira, muchos flujos con una lectura por tic y ninguna sin oyentes', { timeout: 120000 }, async (t) => {
  const s = sonido(t, true);
  const servidor = await arrancarServidor({ entorno: s.entorno });
  const flujos = [];
  t.after(async () => { for (const f of flujos) f.cerrar(); await servidor.cerrar(); });

  // Sin nadie que escuche ni pregunte, el PC no se lee.
  await pausa(4000);
  assert.strictEqual(s.lecturas(), 0, 'lecturas sin oyentes');

  const f = await abrirFlujo(servidor.puerto);
  flujos.push(f);
  await esperar(() => f.de('estado').length >= 1, 5000, 'estado');
  for (const [nivel, mudo] of [[63, false], [63, true], [8, false]]) {
    const antes = f.de('volumen').length;
    s.poner(nivel, mudo);
    const e = await esperar(() => f.de('volumen').slice(antes).find((v) => v.json.volumen === nivel && v.json.silencio === mudo),
      5000, 'volumen ' + nivel + (mudo ? ' mudo' : ''));
    assert.deepStrictEqual(e.json, { silencio: mudo, volumen: nivel });
  }

  const n = Number(process.env.ZV_FLUJOS || 1000);
  const hilosAntes = await hilosQuietos(servidor.proceso.pid);
  const muchos = [];
  for (let i = 0; i < n; i += 50) {
    const lote = [];
    for (let j = i; j < Math.min(n, i + 50); j++) lote.push(abrirFlujo(servidor.puerto));
    muchos.push(...await Promise.all(lote));
  }
  flujos.push(...muchos);
  await esperar(() => muchos.every((m) => m.de('estado').length >= 1), 30000, 'todos reciben el estado');
  // Menos puede haber: un trabajador sin nada que hacer se va.
  const hilosDespues = await hilosQuietos(servidor.proceso.pid);
  assert.ok(hilosDespues <= hilosAntes, 'hilos con ' + n + ' flujos: ' + hilosDespues + ', antes ' + hilosAntes);
  const inicio = Date.now();
  const lecturasAntes = s.lecturas();
  const r = await peticion(servidor.puerto, 'GET', '/api/panel');
  assert.strictEqual(r.estado, 200);
  await pausa(9500);
  const tics = (Date.now() - inicio) / 3000;
  const lecturas = s.lecturas() - lecturasAntes;
  // Una lectura del volumen por tic (el resto del estado no deja rastro fuera), no una por oyente.
  assert.ok(lecturas <= Math.ceil(tics) + 1, lecturas + ' lecturas en ' + tics.toFixed(1) + ' tics');
  assert.ok(muchos.every((m) => m.de('estado').length >= 3 && !m.cerrado));

  for (const m of flujos) m.cerrar();
  await pausa(2000);
  const quietas = s.lecturas();
  await pausa(4000);
  assert.strictEqual(s.lecturas(), quietas, 'lecturas tras cerrar todos los flujos');
  return undefined;
});

test('sin `pactl` el volumen se lee cada segundo mientras alguien escucha', async (t) => {
  const s = sonido(t, false);
  const servidor = await arrancarServidor({ entorno: s.entorno });
  t.after(() => servidor.cerrar());
  const f = await abrirFlujo(servidor.puerto);
  t.after(() => f.cerrar());
  await esperar(() => f.de('estado').length >= 1, 5000, 'estado');
  s.poner(44, true);
  const e = await esperar(() => f.de('volumen').find((v) => v.json.volumen === 44), 5000, 'volumen 44');
  assert.deepStrictEqual(e.json, { silencio: true, volumen: 44 });
});

test('un oyente que no lee se cae sin frenar a los demás', { timeout: 120000 }, async (t) => {
  const servidor = await arrancarServidor();
  t.after(() => servidor.cerrar());
  const bien = await abrirFlujo(servidor.puerto);
  t.after(() => bien.cerrar());
  // Un cliente que pide el flujo y no vuelve a leer nada.
  const quieto = net.connect(servidor.puerto, '127.0.0.1');
  t.after(() => quieto.destroy());
  let cerradoQuieto = false;
  quieto.on('close', () => { cerradoQuieto = true; });
  quieto.on('error', () => {});
  await new Promise((r) => quieto.once('connect', r));
  quieto.write('GET /api/eventos HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  await pausa(300);
  quieto.pause();

  // Ajustes de casi 1 MiB, guardados una y otra vez: cada guardado es un evento "panel" de ese tamaño.
  const cfg = (await servidor.pedir('GET', '/api/config')).json;
  cfg.widgets.push({ id: 'nota', tipo: 'texto', nombre: 'Nota', visible: true, x: 0, y: 0, w: 1, h: 1, opciones: { texto: '' } });
  const guardados = 12;
  for (let i = 0; i < guardados; i++) {
    cfg.widgets[cfg.widgets.length - 1].opciones.texto = String(i).padEnd(900000, 'x');
    const r = await servidor.pedir('POST', '/api/config', cfg);
    assert.strictEqual(r.estado, 200);
    // El que lee recibe cada uno mientras al otro se le acumulan.
    await esperar(() => bien.de('panel').filter((e) => e.json && e.json.widgets.length === cfg.widgets.length).length > i,
      20000, 'el que lee recibe el guardado ' + i);
  }
  assert.ok(!bien.cerrado);
  // Al volver a leer, el quieto encuentra su conexión ya cerrada por el programa, mucho antes de todo lo publicado.
  let recibido = 0;
  quieto.on('data', (d) => { recibido += d.length; });
  quieto.resume();
  await esperar(() => cerradoQuieto, 10000, 'el quieto, cerrado');
  assert.ok(recibido < guardados * 900000 / 2, recibido + ' bytes');
});
