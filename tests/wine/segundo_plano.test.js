'use strict';
// zunel-vizi.exe en segundo plano, bajo Wine en una pantalla virtual: sin ventana ni salida, con su icono y su
// menú, el valor de Run que sigue a "abrir_al_iniciar", una sola copia a la vez y "Salir" en orden.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const wine = require('../lib/wine');
const { puertoLibre } = require('../lib/servidor');
const { esperar } = require('../lib/esperar');
const { abrirXvfb } = require('../lib/pantalla');
const { Guardados } = require('../lib/guardados');
const { ocuparPuerto, programaQueAnota, correrHastaSalir } = require('../lib/copias');

const RUN = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const ORDEN = { abrir: '1', mostrar: '2', salir: '3' };

/* Una carpeta con una copia del programa y su config.json, como la que hace el usuario. */
function carpetaConPrograma(raiz, nombre, config) {
  const dir = path.join(raiz, nombre);
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(wine.EXE, path.join(dir, 'zunel-vizi.exe'));
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config));
  return { dir, exe: path.join(dir, 'zunel-vizi.exe') };
}

/* Cómo ve Wine una ruta de Linux: la unidad Z: es la raíz. */
const rutaWindows = (p) => 'Z:' + p.replace(/\//g, '\\');

test('zunel-vizi.exe en segundo plano', { timeout: 600000 }, async (t) => {
  const motivo = wine.faltaWine();
  if (motivo) return t.skip(motivo);
  // El icono necesita una pantalla: sin ella Wine no crea ventanas.
  const xvfb = await abrirXvfb(1024, 768);
  t.after(() => xvfb.cerrar());
  process.env.DISPLAY = xvfb.pantalla;
  const prefijo = wine.prepararPrefijo();
  t.after(() => wine.borrarPrefijo(prefijo));
  const ayudante = path.join(prefijo, 'drive_c', 'bandeja.exe');
  const sinCompilador = wine.compilarParaWindows(path.join(__dirname, 'bandeja.cpp'), ayudante, ['-lshell32']);
  if (sinCompilador) return t.skip(sinCompilador);
  // Wine abre las páginas con xdg-open: el de mentira anota cuáles.
  const navegador = programaQueAnota('xdg-open');
  t.after(() => navegador.borrar());
  const entorno = Object.assign(wine.entornoWine(prefijo), { PATH: navegador.path });
  const usarAyudante = (...args) => spawnSync('wine', [ayudante].concat(args), { env: entorno, timeout: 60000 }).status;
  const valorRun = () => {
    const r = spawnSync('wine', ['reg', 'query', RUN, '/v', 'ZUNEL Vizi'], { env: entorno, encoding: 'utf8' });
    const m = /ZUNEL Vizi\s+REG_SZ\s+(.*?)\r?$/m.exec(r.stdout);
    return m ? m[1] : null;
  };
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-fondo-'));
  t.after(() => fs.rmSync(raiz, { recursive: true, force: true }));
  const puerto = await puertoLibre();
  const a = carpetaConPrograma(raiz, 'Carpeta A', { puerto, pin: '1234' });
  const arrancar = (exe) => wine.arrancarExe(prefijo, { dir: raiz, puerto, exe, args: ['--segundo-plano'], entorno });

  let exe = await arrancar(a.exe);
  t.after(() => exe.cerrar());

  await t.test('atiende sin escribir nada y pone su icono', async () => {
    await exe.esperarPuerto();
    assert.strictEqual(exe.salida(), '');
    assert.strictEqual((await exe.pedir('GET', '/api/quien')).json.nombre, 'ZUNEL Vizi');
    assert.ok(fs.existsSync(path.join(a.dir, '.vevodivuz-secreto')), 'trabaja en la carpeta del programa');
    assert.strictEqual(usarAyudante('icono'), 0, 'el icono está en el área de notificación');
    assert.strictEqual(usarAyudante('explorer'), 0, 'vuelve a ponerlo cuando Explorer se reinicia');
  });

  await t.test('el valor de Run sigue al ajuste', async () => {
    const guardar = async (valor) => {
      const cfg = (await exe.pedir('GET', '/api/config')).json;
      cfg.abrir_al_iniciar = valor;
      const r = await exe.pedir('POST', '/api/config', cfg);
      assert.deepStrictEqual([r.estado, r.json.avisos], [200, []]);
    };
    await guardar(true);
    assert.strictEqual(valorRun(), '"' + rutaWindows(a.exe) + '" --segundo-plano');
    await guardar(false);
    assert.strictEqual(valorRun(), null);
    await guardar(true);
  });

  await t.test('una segunda copia de otra carpeta abre la configuración de la primera y sale con 0', async (st) => {
    const b = carpetaConPrograma(raiz, 'Carpeta B', { puerto });
    const aMano = await correrHastaSalir(['wine', b.exe], { cwd: b.dir, env: entorno }).fin;
    assert.deepStrictEqual([aMano.codigo, aMano.salida], [0, '']);
    // Lo que tarda es una cifra, no una condición: bajo carga Wine arranca más despacio.
    st.diagnostic('la segunda copia salió a los ' + aMano.ms + ' ms');
    await esperar(() => navegador.leidos() === 'http://localhost:' + puerto + '/configurar\n', 10000, 'el navegador');
    const deFondo = await correrHastaSalir(['wine', b.exe, '--segundo-plano'], { cwd: b.dir, env: entorno }).fin;
    assert.deepStrictEqual([deFondo.codigo, deFondo.salida], [0, '']);
    assert.strictEqual(navegador.leidos().split('\n').length, 2, 'en segundo plano no abre nada');
  });

  await t.test('doble clic y "Abrir la configuración" abren la página', async () => {
    for (const orden of [['doble'], ['orden', ORDEN.abrir]]) {
      const antes = navegador.leidos();
      assert.strictEqual(usarAyudante(...orden), 0);
      await esperar(() => navegador.leidos() === antes + 'http://localhost:' + puerto + '/configurar\n', 10000, orden.join(' '));
    }
  });

  await t.test('movido a otra carpeta, al arrancar el valor de Run pasa a apuntar allí', async () => {
    assert.strictEqual(usarAyudante('orden', ORDEN.salir), 0);
    assert.strictEqual(await exe.terminado, 0);
    const c = path.join(raiz, 'Carpeta C');
    fs.renameSync(a.dir, c);
    exe = await arrancar(path.join(c, 'zunel-vizi.exe'));
    await exe.esperarPuerto();
    assert.strictEqual(valorRun(), '"' + rutaWindows(path.join(c, 'zunel-vizi.exe')) + '" --segundo-plano');
  });

  await t.test('"Salir" con guardados en vuelo: sale con 0 y config.json queda entero', async () => {
    const g = new Guardados(puerto);
    g.empezar();
    await esperar(() => g.respondidos >= 3, 30000, 'guardados');
    assert.strictEqual(usarAyudante('orden', ORDEN.salir), 0);
    assert.strictEqual(await exe.terminado, 0);
    await g.parar();
    assert.deepStrictEqual(g.fallidos, []);
    const r = g.comprobar(path.join(raiz, 'Carpeta C'));
    assert.ok(r.marca, r.motivo);
  });

  await t.test('"Mostrar la ventana" abre la consola; "Salir" sigue saliendo con 0 y cerrarla acaba el programa', async () => {
    for (const fin of ['salir', 'cerrar']) {
      exe = await arrancar(path.join(raiz, 'Carpeta C', 'zunel-vizi.exe'));
      await exe.esperarPuerto();
      assert.strictEqual(usarAyudante('orden', ORDEN.mostrar), 0);
      if (fin === 'salir') {
        assert.strictEqual(usarAyudante('orden', ORDEN.salir), 0);
        assert.strictEqual(await exe.terminado, 0);
      } else {
        assert.strictEqual(usarAyudante('cerrar-consola'), 0, 'la ventana de la consola');
        await exe.terminado;
      }
      assert.strictEqual(exe.salida(), '', 'el cartel va a la ventana, no a la salida redirigida');
    }
  });

  await t.test('con otro programa en el puerto sale con 1 sin esperar a Enter', async () => {
    const ajeno = await ocuparPuerto('http404');
    t.after(() => ajeno.cerrar());
    const d = carpetaConPrograma(raiz, 'Carpeta D', { puerto: ajeno.puerto });
    // Nadie cierra su entrada.
    const r = await correrHastaSalir(['wine', d.exe, '--segundo-plano'], { cwd: d.dir, env: entorno }).fin;
    assert.deepStrictEqual([r.codigo, r.salida], [1, '']);
  });
});
