'use strict';
// El programa de Windows bajo Wine, dentro del espacio de red del PC: contesta por su nombre .local con WSARecvMsg
// e IP_PKTINFO, y "Salir" en el icono se despide con vida 0.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const wine = require('../lib/wine');
const red = require('../lib/red');
const mdns = require('../lib/mdns');
const { abrirXvfb } = require('../lib/pantalla');
const { esperar } = require('../lib/esperar');
const { puertoLibre } = require('../lib/servidor');

test('zunel-vizi.exe bajo Wine atiende como NOMBRE.local', { timeout: 400000 }, async (t) => {
  const motivo = wine.faltaWine() || red.puedeCrear();
  if (motivo) return t.skip(motivo);
  // "Salir" está en el menú del icono, que necesita una pantalla.
  const xvfb = await abrirXvfb(1024, 768);
  t.after(() => xvfb.cerrar());
  process.env.DISPLAY = xvfb.pantalla;
  const local = await red.crearRedLocal();
  t.after(() => local.cerrar());
  // Wine crea los sockets en su servidor: ese arranca ya dentro de la red del PC y se queda allí.
  const enPC = ['ip', 'netns', 'exec', local.pc.nombre];
  const prefijo = wine.prepararPrefijo(enPC);
  t.after(() => wine.borrarPrefijo(prefijo));
  const ayudante = path.join(prefijo, 'drive_c', 'bandeja.exe');
  const sinCompilador = wine.compilarParaWindows(path.join(__dirname, 'bandeja.cpp'), ayudante, ['-lshell32']);
  if (sinCompilador) return t.skip(sinCompilador);
  const tab = local.tableta.nombre;
  const entorno = wine.entornoWine(prefijo);

  // En segundo plano los ajustes son los de junto al programa: una copia en su propia carpeta.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-nombre-wine-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const puerto = await puertoLibre();
  fs.copyFileSync(wine.EXE, path.join(dir, 'zunel-vizi.exe'));
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto, pin: '2580', nombre_red: 'Salón Wine' }));
  const exe = await wine.arrancarExe(prefijo, {
    dir, puerto, exe: path.join(dir, 'zunel-vizi.exe'), args: ['--segundo-plano'], entorno, prefijo: enPC, host: local.pc.ipPrueba
  });
  t.after(() => exe.cerrar());
  await exe.esperarPuerto();
  const nombre = 'sal-n-wine.local';

  await t.test('contesta por multicast con la dirección de la red de la tableta', async () => {
    assert.equal(await esperar(() => mdns.resolver(tab, nombre), 30000, nombre, 500), local.pc.ip);
  });

  await t.test('y a un cliente corriente desde otro puerto, con su id y vida corta', async () => {
    await new Promise((r) => setTimeout(r, 1100));
    const paquete = mdns.consulta({ id: 0x5151, preguntas: [{ nombre, tipo: 'A' }] }).toString('hex');
    const l = await mdns.enviarEn(tab, { paquetes: [paquete], desdeOtroPuerto: true, ms: 1500 });
    const a = mdns.registrosDe(l, local.pc.ip, nombre, 'A');
    assert.equal(a.length, 1, JSON.stringify(l.map((x) => x.m)));
    assert.deepEqual([a[0].datos, a[0].id, a[0].exclusivo], [local.pc.ip, 0x5151, false]);
    assert.ok(a[0].vida <= 10);
  });

  await t.test('"Salir" en el icono se despide con vida 0 y sale con 0', async () => {
    const escucha = await mdns.escucharEn(tab, 6000);
    const r = spawnSync('wine', [ayudante, 'orden', '3'], { env: entorno, timeout: 60000 });
    assert.equal(r.status, 0);
    assert.equal(await exe.terminado, 0);
    const despedida = mdns.registrosDe(await escucha.fin, local.pc.ip, nombre, 'A');
    assert.ok(despedida.some((x) => x.vida === 0), JSON.stringify(despedida));
  });
});
