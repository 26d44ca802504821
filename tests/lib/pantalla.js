'use strict';
// Una pantalla virtual propia (Xvfb), con -displayfd para no chocar con otras.
const { spawn } = require('node:child_process');

function terminar(proc) {
  return new Promise((r) => {
    if (!proc || proc.exitCode !== null || proc.signalCode !== null) { r(); return; }
    proc.once('exit', () => r());
    proc.kill('SIGTERM');
    setTimeout(() => { if (proc.exitCode === null) proc.kill('SIGKILL'); }, 3000);
  });
}

/* { pantalla: ':N', cerrar() } */
async function abrirXvfb(ancho, alto) {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', (ancho || 1600) + 'x' + (alto || 1200) + 'x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const pantalla = await new Promise((resolver, rechazar) => {
    let texto = '';
    xvfb.stdout.on('data', (t) => {
      texto += t;
      if (texto.includes('\n')) resolver(':' + texto.trim());
    });
    xvfb.once('error', rechazar);
    xvfb.once('exit', (c) => rechazar(new Error('Xvfb terminó con ' + c)));
  });
  return { pantalla, cerrar: () => terminar(xvfb) };
}

module.exports = { abrirXvfb, terminar };
