'use strict';
// kill -9 en cualquier momento: mientras dos clientes guardan y en el primer arranque. config.json y
// el secreto quedan enteros, el programa vuelve a arrancar con ellos y no se acumulan temporales.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { arrancarServidor, puertoLibre, BINARIO } = require('../lib/servidor');
const { pausa } = require('../lib/esperar');
const { Guardados, registro, temporales, exigirCifras } = require('../lib/guardados');

const MUERTES = Number(process.env.ZV_MATAR || 1000);
const MUERTES_SECRETO = Number(process.env.ZV_MATAR_SECRETO || 200);
const SECRETO = '.vevodivuz-secreto';

function azar(desde, hasta) { return desde + Math.random() * (hasta - desde); }

async function matar(proceso) {
  const fin = new Promise((r) => proceso.once('exit', r));
  if (proceso.exitCode === null && proceso.signalCode === null) proceso.kill('SIGKILL');
  if (proceso.exitCode === null && proceso.signalCode === null) await fin;
}

/* Un arranque que no llega a escuchar cuenta como fallido. */
async function arrancarContando(c, dir, puerto) {
  try {
    return await arrancarServidor({ dir, puerto });
  } catch (e) {
    c.arranquesFallidos.push(e.message);
    return null;
  }
}

/* El programa sin esperar a que escuche, para matarlo mientras arranca. */
function lanzar(dir) {
  const p = spawn(BINARIO, [], { cwd: dir, stdio: 'ignore' });
  p.on('error', () => {});
  return p;
}

test('kill -9 mientras dos clientes guardan: config.json es el de antes o el de después', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-matar-'));
  const puerto = await puertoLibre();
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(registro(puerto, 'inicial-0'), null, 2));
  const g = new Guardados(puerto);
  const c = { muertes: 0, enArranque: 0, conGuardadoEnVuelo: 0, rotos: [], arranquesFallidos: [],
    conOtroRegistro: [], temporalesTrasMatar: 0, temporalesTrasArrancar: 0 };
  try {
    for (let i = 0; i < MUERTES; i++) {
      if (i % 10 === 9) {
        // También mientras arranca: normaliza y reescribe config.json antes de escuchar.
        const p = lanzar(dir);
        await pausa(azar(0, 8));
        await matar(p);
        c.enArranque++;
      } else {
        const s = await arrancarContando(c, dir, puerto);
        if (!s) continue;
        c.temporalesTrasArrancar += temporales(dir, 'config.json').length + temporales(dir, SECRETO).length;
        const leido = await s.pedir('GET', '/api/config');
        const enDisco = g.envios[0].marca;
        if (!leido.json || leido.json.titulo !== enDisco) c.conOtroRegistro.push(enDisco + ' → ' + leido.texto.slice(0, 80));
        g.empezar();
        await pausa(azar(5, 50));
        if (g.enVuelo() > 0) c.conGuardadoEnVuelo++;
        await matar(s.proceso);
        await g.parar();
      }
      c.muertes++;
      c.temporalesTrasMatar += temporales(dir, 'config.json').length;
      const motivo = g.trasMatar(dir);
      if (motivo) c.rotos.push(motivo);
    }
    const s = await arrancarServidor({ dir, puerto });
    c.temporalesTrasArrancar += temporales(dir, 'config.json').length + temporales(dir, SECRETO).length;
    await s.cerrar();
  } finally {
    await g.parar();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  t.diagnostic('muertes ' + c.muertes + ' (' + c.enArranque + ' al arrancar, ' + c.conGuardadoEnVuelo +
    ' con guardados en vuelo); guardados confirmados ' + g.respondidos + '; temporales dejados por los kills ' +
    c.temporalesTrasMatar + ', tras arrancar ' + c.temporalesTrasArrancar + '; rotos ' + c.rotos.length +
    '; arranques fallidos ' + c.arranquesFallidos.length);
  exigirCifras(c, g, MUERTES);
  // Que la prueba de verdad cortó guardados a medias.
  assert.ok(c.conGuardadoEnVuelo > MUERTES / 2, 'pocos kills con guardados en vuelo: ' + c.conGuardadoEnVuelo);
  assert.ok(c.temporalesTrasMatar > 0, 'ningún kill cortó una escritura');
});

test('kill -9 en el primer arranque: el secreto queda entero o no queda, y el siguiente arranque lo conserva', async (t) => {
  const puerto = await puertoLibre();
  // Lo que tarda un primer arranque hasta escuchar: los kills caen dentro de ese tramo.
  const dir0 = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-secreto-'));
  fs.writeFileSync(path.join(dir0, 'config.json'), JSON.stringify({ puerto }));
  const t0 = Date.now();
  const s0 = await arrancarServidor({ dir: dir0, puerto });
  const tramo = Math.max(5, Date.now() - t0);
  await s0.cerrar();
  fs.rmSync(dir0, { recursive: true, force: true });

  const c = { muertes: 0, sinSecreto: 0, conSecreto: 0, rotos: [], arranquesFallidos: [], cambiados: 0,
    temporalesTrasMatar: 0, temporalesTrasArrancar: 0 };
  for (let i = 0; i < MUERTES_SECRETO; i++) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-secreto-'));
    try {
      fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto, pin: '1234' }));
      const p = lanzar(dir);
      await pausa(azar(0, tramo));
      await matar(p);
      c.muertes++;
      c.temporalesTrasMatar += temporales(dir, SECRETO).length;
      const ruta = path.join(dir, SECRETO);
      let antes = null;
      if (fs.existsSync(ruta)) {
        antes = fs.readFileSync(ruta, 'utf8');
        c.conSecreto++;
        if (!/^[0-9a-f]{48}$/.test(antes) || (fs.statSync(ruta).mode & 0o777) !== 0o600) c.rotos.push(JSON.stringify(antes));
      } else {
        c.sinSecreto++;
      }
      const s = await arrancarContando(c, dir, puerto);
      if (!s) continue;
      c.temporalesTrasArrancar += temporales(dir, SECRETO).length + temporales(dir, 'config.json').length;
      const despues = fs.readFileSync(ruta, 'utf8');
      if (!/^[0-9a-f]{48}$/.test(despues)) c.rotos.push(JSON.stringify(despues));
      if (antes !== null && despues !== antes) c.cambiados++;
      await matar(s.proceso);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  t.diagnostic('muertes ' + c.muertes + ' en los primeros ' + tramo + ' ms; sin secreto ' + c.sinSecreto +
    ', con secreto ' + c.conSecreto + '; temporales dejados ' + c.temporalesTrasMatar + ', tras arrancar ' +
    c.temporalesTrasArrancar + '; rotos ' + c.rotos.length + '; arranques fallidos ' + c.arranquesFallidos.length);
  assert.deepStrictEqual(c.rotos, []);
  assert.deepStrictEqual(c.arranquesFallidos, []);
  assert.strictEqual(c.cambiados, 0, 'un secreto entero se cambió al arrancar: las tabletas tendrían que emparejarse');
  assert.strictEqual(c.temporalesTrasArrancar, 0);
  assert.ok(c.sinSecreto > 0 && c.conSecreto > 0, 'los kills no cayeron a ambos lados de la escritura');
});
