'use strict';
// Flujos de "/api/eventos" para las pruebas: desde esta máquina con node o desde una tableta con curl.
const http = require('node:http');
const { spawn } = require('node:child_process');

/* Reparte un texto text/event-stream en eventos {id, evento, datos}; devuelve lo que sobra sin terminar. */
function trocear(texto, eventos) {
  let resto = texto;
  for (let i = resto.indexOf('\n\n'); i >= 0; i = resto.indexOf('\n\n')) {
    const bloque = resto.slice(0, i);
    resto = resto.slice(i + 2);
    const e = { id: null, evento: 'message', datos: [] };
    let comentario = true;
    for (const l of bloque.split('\n')) {
      if (l.startsWith(':')) continue;
      comentario = false;
      const p = l.indexOf(':');
      const campo = p < 0 ? l : l.slice(0, p);
      const valor = p < 0 ? '' : l.slice(p + 1).replace(/^ /, '');
      if (campo === 'id') e.id = Number(valor);
      else if (campo === 'event') e.evento = valor;
      else if (campo === 'data') e.datos.push(valor);
    }
    if (comentario) { eventos.push({ comentario: true }); continue; }
    e.texto = e.datos.join('\n');
    try { e.json = JSON.parse(e.texto); } catch (err) { e.json = null; }
    eventos.push(e);
  }
  return resto;
}

function vigilante(f) {
  f.eventos = [];
  f.cerrado = false;
  f.bytes = 0;
  f.de = (nombre) => f.eventos.filter((e) => e.evento === nombre);
  return f;
}

/* Un flujo abierto con node; `cerrado` pasa a true cuando el programa lo corta. */
function abrirFlujo(puerto, cabeceras, host) {
  return new Promise((resolver, rechazar) => {
    const f = vigilante({});
    const r = http.get({ host: host || '127.0.0.1', port: puerto, path: '/api/eventos', headers: cabeceras || {}, agent: false }, (res) => {
      f.estado = res.statusCode;
      f.cabeceras = res.headers;
      f.respuesta = res;
      let resto = '';
      res.setEncoding('utf8');
      res.on('data', (t) => { f.bytes += t.length; resto = trocear(resto + t, f.eventos); });
      const fin = () => { f.cerrado = true; };
      res.on('end', fin);
      res.on('close', fin);
      resolver(f);
    });
    r.on('error', (e) => { if (f.estado === undefined) rechazar(e); else f.cerrado = true; });
    f.cerrar = () => r.destroy();
  });
}

/* El mismo flujo desde el espacio de red de una tableta, con curl. */
function flujoEnTableta(tableta, url, cabeceras) {
  const args = ['netns', 'exec', tableta.nombre, 'curl', '-s', '-N', '-i'];
  for (const [k, v] of Object.entries(cabeceras || {})) args.push('-H', k + ': ' + v);
  args.push(url);
  const p = spawn('ip', args, { stdio: ['ignore', 'pipe', 'ignore'] });
  const f = vigilante({ proceso: p });
  let texto = '';
  let cabeza = true;
  p.stdout.setEncoding('utf8');
  p.stdout.on('data', (t) => {
    texto += t.replace(/\r\n/g, '\n');
    if (cabeza) {
      const i = texto.indexOf('\n\n');
      if (i < 0) return;
      f.estado = Number(texto.split(' ')[1]);
      f.cabecera = texto.slice(0, i);
      texto = texto.slice(i + 2);
      cabeza = false;
    }
    texto = trocear(texto, f.eventos);
  });
  p.on('exit', () => { f.cerrado = true; });
  f.cerrar = () => { if (p.exitCode === null) p.kill('SIGKILL'); };
  return f;
}

module.exports = { abrirFlujo, flujoEnTableta, trocear };
