'use strict';
// Capturas del programa de Windows en segundo plano, para revisar a ojo: su icono junto al reloj con el globo,
// una notificación, la ventana de "Mostrar la ventana" y el menú del icono. Bajo Wine, en un escritorio virtual
// con barra de tareas dentro de Xvfb. Necesita wine, Xvfb, mingw-w64 e import (imagemagick).
//   node scripts/captura_bandeja.js [carpeta]   (por defecto build/capturas/bandeja)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const wine = require('../tests/lib/wine');
const { abrirXvfb } = require('../tests/lib/pantalla');
const { puertoLibre, peticion, RAIZ } = require('../tests/lib/servidor');
const { pausa } = require('../tests/lib/esperar');

const ANCHO = 1024;
const ALTO = 768;
// Donde la barra de tareas de Wine pone el primer icono, abajo a la derecha.
const ICONO = [ANCHO - 11, ALTO - 10];

async function main() {
  const carpeta = path.resolve(process.argv[2] || path.join(RAIZ, 'build', 'capturas', 'bandeja'));
  const falta = wine.faltaWine() || (spawnSync('import', ['-version']).error ? 'falta import (apt install imagemagick)' : null);
  if (falta) throw new Error(falta);
  fs.mkdirSync(carpeta, { recursive: true });
  const xvfb = await abrirXvfb(ANCHO, ALTO);
  process.env.DISPLAY = xvfb.pantalla;
  const prefijo = wine.prepararPrefijo();
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-captura-'));
  try {
    const entorno = wine.entornoWine(prefijo);
    const orden = (args) => spawnSync('wine', args, { env: entorno, encoding: 'utf8', timeout: 60000 });
    // Un escritorio virtual llamado "shell" trae barra de tareas, con su área de notificación.
    orden(['reg', 'add', 'HKCU\\Software\\Wine\\Explorer', '/v', 'Desktop', '/d', 'shell', '/f']);
    orden(['reg', 'add', 'HKCU\\Software\\Wine\\Explorer\\Desktops', '/v', 'shell', '/d', ANCHO + 'x' + ALTO, '/f']);
    wine.pararWine(prefijo);
    const ayudante = path.join(prefijo, 'drive_c', 'bandeja.exe');
    const sinCompilador = wine.compilarParaWindows(path.join(RAIZ, 'tests', 'wine', 'bandeja.cpp'), ayudante, ['-lshell32']);
    if (sinCompilador) throw new Error(sinCompilador);
    const usarAyudante = (...args) => orden([ayudante].concat(args)).status;
    const capturar = (nombre, recorte) => {
      const archivo = path.join(carpeta, nombre + '.png');
      spawnSync('import', ['-display', xvfb.pantalla, '-window', 'root'].concat(recorte ? ['-crop', recorte, '+repage'] : [], [archivo]));
      console.log(archivo);
    };
    const esquina = '420x200+' + (ANCHO - 420) + '+' + (ALTO - 200);

    const puerto = await puertoLibre();
    const dir = path.join(raiz, 'ZUNEL Vizi');
    fs.mkdirSync(dir);
    fs.copyFileSync(wine.EXE, path.join(dir, 'zunel-vizi.exe'));
    fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto, pin: '1234' }));
    const exe = await wine.arrancarExe(prefijo, { dir, puerto, exe: path.join(dir, 'zunel-vizi.exe'), args: ['--segundo-plano'] });
    try {
      await exe.esperarPuerto();
      if (usarAyudante('icono') !== 0) throw new Error('no hay icono en el área de notificación');
      await pausa(1000);
      capturar('escritorio');
      // El globo aparece al dejar el puntero encima.
      usarAyudante('raton', String(ICONO[0] - 40), String(ICONO[1] - 60));
      usarAyudante('raton', String(ICONO[0]), String(ICONO[1]));
      await pausa(2500);
      capturar('consejo', esquina);
      // Seis PIN equivocados seguidos: la línea de la consola sale también como notificación.
      for (let i = 0; i < 6; i++) await peticion(puerto, 'POST', '/api/login', { pin: '0000' });
      await pausa(4000);
      capturar('notificacion');
      usarAyudante('orden', '2');
      await pausa(3000);
      capturar('ventana');
      usarAyudante('menu', String(ICONO[0]), String(ICONO[1] - 8));
      await pausa(1500);
      capturar('menu', esquina);
      usarAyudante('orden', '3');
      console.log('"Salir" terminó con ' + await exe.terminado);
    } finally {
      await exe.cerrar();
    }
  } finally {
    wine.borrarPrefijo(prefijo);
    fs.rmSync(raiz, { recursive: true, force: true });
    await xvfb.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
