'use strict';
// zunel-vizi.exe bajo Wine, matado (kill -9 o wineserver -k) mientras dos clientes guardan: config.json
// sigue entero por el renombrado de Windows y el siguiente arranque borra los temporales.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const wine = require('../lib/wine');
const { puertoLibre } = require('../lib/servidor');
const { pausa } = require('../lib/esperar');
const { Guardados, registro, temporales, exigirCifras } = require('../lib/guardados');

const MUERTES = Number(process.env.ZV_MATAR_WINE || 16);

test('zunel-vizi.exe matado mientras guarda: config.json es el de antes o el de después', { timeout: 900000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-matar-wine-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const puerto = await puertoLibre();
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(registro(puerto, 'inicial-0'), null, 2));
  const g = new Guardados(puerto);
  t.after(() => g.parar());
  const c = { muertes: 0, conGuardadoEnVuelo: 0, rotos: [], arranquesFallidos: [], conOtroRegistro: [],
    temporalesTrasMatar: 0, temporalesTrasArrancar: 0 };

  for (let i = 0; i <= MUERTES; i++) {
    const exe = await wine.arrancarExe(prefijo, { dir, puerto });
    try {
      await exe.esperarPuerto(120000);
    } catch (e) {
      c.arranquesFallidos.push(exe.salida());
      await exe.cerrar();
      continue;
    }
    c.temporalesTrasArrancar += temporales(dir, 'config.json').length + temporales(dir, '.vevodivuz-secreto').length;
    const leido = await exe.pedir('GET', '/api/config');
    if (!leido.json || leido.json.titulo !== g.envios[0].marca) c.conOtroRegistro.push(leido.texto.slice(0, 80));
    if (i === MUERTES) {
      await exe.cerrar();
      break;
    }
    g.empezar();
    await pausa(20 + Math.random() * 280);
    if (g.enVuelo() > 0) c.conGuardadoEnVuelo++;
    // La mitad de las veces cae todo Wine de golpe; la otra, solo el proceso.
    if (i % 2) wine.pararWine(prefijo);
    else exe.proceso.kill('SIGKILL');
    await exe.cerrar();
    await g.parar();
    c.muertes++;
    c.temporalesTrasMatar += temporales(dir, 'config.json').length;
    const motivo = g.trasMatar(dir);
    if (motivo) c.rotos.push(motivo);
  }
  t.diagnostic('muertes ' + c.muertes + ' (' + c.conGuardadoEnVuelo + ' con guardados en vuelo); guardados confirmados ' +
    g.respondidos + '; temporales dejados por los kills ' + c.temporalesTrasMatar + ', tras arrancar ' +
    c.temporalesTrasArrancar + '; rotos ' + c.rotos.length + '; arranques fallidos ' + c.arranquesFallidos.length);
  exigirCifras(c, g, MUERTES);
  assert.ok(c.conGuardadoEnVuelo > 0, 'ningún kill cortó un guardado');
});
