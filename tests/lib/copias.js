'use strict';
// Lo que comparten las pruebas de una sola copia a la vez: un programa ajeno en el puerto, un navegador de
// mentira que anota lo que se le pide abrir y una copia del programa que arranca, hace lo suyo y sale.
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');

/* Otro programa en el puerto, en todas las direcciones: uno que calla, uno que responde 404 a todo o uno que
   responde JSON que no es la firma de ZUNEL Vizi. */
const AJENOS = {
  callado: () => {},
  http404: (s) => s.write('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'),
  otraFirma: (s) => {
    const cuerpo = '{"nombre":"Otro panel","version":"0.12.2"}';
    s.write('HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ' + cuerpo.length +
      '\r\nConnection: close\r\n\r\n' + cuerpo);
  }
};

function ocuparPuerto(tipo, puerto) {
  return new Promise((resolver, rechazar) => {
    const abiertos = new Set();
    const s = net.createServer((c) => {
      abiertos.add(c);
      c.on('close', () => abiertos.delete(c));
      c.on('error', () => {});
      c.once('data', () => AJENOS[tipo](c));
    });
    s.on('error', rechazar);
    s.listen({ port: puerto || 0, host: '::', ipv6Only: false }, () => resolver({
      puerto: s.address().port,
      cerrar: () => new Promise((r) => { abiertos.forEach((c) => c.destroy()); s.close(r); })
    }));
  });
}

/* Un `nombre` de mentira en una carpeta propia: anota sus argumentos, uno por línea, en `anotados`. Para ponerlo
   delante en el PATH (xdg-open en Linux; Wine también lo usa para abrir las páginas). */
function programaQueAnota(nombre) {
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-anota-'));
  const anotados = path.join(carpeta, 'anotados.txt');
  fs.writeFileSync(path.join(carpeta, nombre), '#!/bin/sh\nprintf "%s\\n" "$@" >> "' + anotados + '"\n', { mode: 0o755 });
  return {
    carpeta,
    path: carpeta + ':' + process.env.PATH,
    leidos: () => (fs.existsSync(anotados) ? fs.readFileSync(anotados, 'utf8') : ''),
    borrar: () => fs.rmSync(carpeta, { recursive: true, force: true })
  };
}

/* Arranca `orden` y junta todo lo que escribe hasta que sale; `ms` desde el arranque hasta la salida. */
function correrHastaSalir(orden, opciones) {
  const inicio = Date.now();
  const p = spawn(orden[0], orden.slice(1), Object.assign({ stdio: ['pipe', 'pipe', 'pipe'] }, opciones));
  let salida = '';
  let errores = '';
  p.stdout.on('data', (t) => { salida += t; });
  p.stderr.on('data', (t) => { errores += t; });
  // El tiempo cuenta hasta que sale; lo escrito, hasta que se cierran sus salidas (o un segundo más).
  const fin = new Promise((r) => p.once('exit', (codigo) => {
    const ms = Date.now() - inicio;
    const listo = () => r({ codigo, ms, salida, errores });
    const t = setTimeout(listo, 1000);
    p.once('close', () => { clearTimeout(t); listo(); });
  }));
  return { proceso: p, fin, salida: () => salida, errores: () => errores };
}

module.exports = { ocuparPuerto, programaQueAnota, correrHastaSalir };
