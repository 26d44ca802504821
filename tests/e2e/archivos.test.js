'use strict';
// Archivos servidos por el programa real: comprimidos solo a quien acepta gzip y con los mismos bytes al inflarlos,
// ETag que da 304 sin cuerpo, y el vídeo por trozos como siempre.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const zlib = require('node:zlib');
const { arrancarServidor } = require('../lib/servidor');

let servidor;

before(async () => { servidor = await arrancarServidor(); });
after(async () => { if (servidor) await servidor.cerrar(); });

/* GET con los bytes del cuerpo tal como llegan, sin inflar. */
function pedirBytes(ruta, cabeceras) {
  return new Promise((resolver, rechazar) => {
    const r = http.request({ host: '127.0.0.1', port: servidor.puerto, method: 'GET', path: ruta, headers: cabeceras || {} }, (res) => {
      const trozos = [];
      res.on('data', (t) => trozos.push(t));
      res.on('end', () => resolver({ estado: res.statusCode, cabeceras: res.headers, cuerpo: Buffer.concat(trozos) }));
    });
    r.on('error', rechazar);
    r.end();
  });
}

const TEXTOS = [['/', 'text/html; charset=utf-8'], ['/configurar', 'text/html; charset=utf-8'], ['/temas.css', 'text/css; charset=utf-8']];
const BINARIOS = [['/logo.png', 'image/png'], ['/logo-vizi.png', 'image/png'], ['/pantalla.mp4', 'video/mp4']];

describe('páginas comprimidas', () => {
  for (const [ruta, tipo] of TEXTOS) {
    it(ruta + ': con y sin gzip se infla a los mismos bytes', async () => {
      const plano = await pedirBytes(ruta);
      const gz = await pedirBytes(ruta, { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(plano.estado, 200);
      assert.equal(gz.estado, 200);
      assert.equal(plano.cabeceras['content-encoding'], undefined);
      assert.equal(gz.cabeceras['content-encoding'], 'gzip');
      for (const r of [plano, gz]) {
        assert.equal(r.cabeceras['content-type'], tipo);
        assert.equal(r.cabeceras['cache-control'], 'no-cache');
        assert.equal(r.cabeceras.vary, 'Accept-Encoding');
        assert.equal(Number(r.cabeceras['content-length']), r.cuerpo.length);
      }
      assert.ok(zlib.gunzipSync(gz.cuerpo).equals(plano.cuerpo));
      assert.ok(gz.cuerpo.length * 3 < plano.cuerpo.length, `${gz.cuerpo.length} comprimidos de ${plano.cuerpo.length}`);
      assert.notEqual(gz.cabeceras.etag, plano.cabeceras.etag);
      // gzip -9n no guarda fecha ni nombre: la cabecera del gzip no lleva hora.
      assert.equal(gz.cuerpo.readUInt32LE(4), 0);
      const rechazado = await pedirBytes(ruta, { 'Accept-Encoding': 'gzip;q=0, deflate' });
      assert.equal(rechazado.cabeceras['content-encoding'], undefined);
      assert.ok(rechazado.cuerpo.equals(plano.cuerpo));
    });
  }

  it('las imágenes, el vídeo y el JSON no se comprimen', async () => {
    for (const [ruta, tipo] of BINARIOS) {
      const r = await pedirBytes(ruta, { 'Accept-Encoding': 'gzip' });
      assert.equal(r.estado, 200, ruta);
      assert.equal(r.cabeceras['content-type'], tipo, ruta);
      assert.equal(r.cabeceras['content-encoding'], undefined, ruta);
      assert.ok(r.cuerpo.equals((await pedirBytes(ruta)).cuerpo), ruta);
    }
    const json = await pedirBytes('/api/panel', { 'Accept-Encoding': 'gzip' });
    assert.equal(json.cabeceras['content-encoding'], undefined);
    assert.equal(json.cabeceras.etag, undefined);
    assert.equal(json.cabeceras['cache-control'], 'no-store');
    assert.equal(JSON.parse(json.cuerpo.toString('utf8')).version, '0.12.2');
  });
});

describe('ETag', () => {
  it('cada archivo estático la lleva, fuerte y sacada del contenido; con ella, 304 sin cuerpo', async () => {
    const vistas = new Set();
    for (const [ruta] of TEXTOS.concat(BINARIOS)) {
      for (const aceptar of [undefined, 'gzip']) {
        const r = await pedirBytes(ruta, aceptar ? { 'Accept-Encoding': aceptar } : {});
        const etiqueta = r.cabeceras.etag;
        assert.match(etiqueta, /^"[0-9a-f]{32}(-gz)?"$/, ruta);
        const otra = await pedirBytes(ruta, Object.assign({ 'If-None-Match': etiqueta }, aceptar ? { 'Accept-Encoding': aceptar } : {}));
        assert.equal(otra.estado, 304, ruta);
        assert.equal(otra.cuerpo.length, 0, ruta);
        assert.equal(otra.cabeceras.etag, etiqueta, ruta);
        assert.equal(otra.cabeceras['cache-control'], 'no-cache', ruta);
        vistas.add(etiqueta);
      }
      const vieja = await pedirBytes(ruta, { 'If-None-Match': '"0123456789abcdef0123456789abcdef"' });
      assert.equal(vieja.estado, 200, ruta);
      assert.ok(vieja.cuerpo.length > 0, ruta);
    }
    // Seis archivos, tres de ellos también comprimidos: nueve etiquetas distintas.
    assert.equal(vistas.size, 9);
  });

  it('la misma etiqueta en otro arranque del mismo programa, y sin ella la página entera', async () => {
    const antes = await pedirBytes('/');
    const otro = await arrancarServidor();
    try {
      const r = await otro.pedir('GET', '/', undefined, { 'If-None-Match': antes.cabeceras.etag });
      assert.equal(r.estado, 304);
    } finally {
      await otro.cerrar();
    }
  });
});

describe('vídeo por trozos', () => {
  it('Range da los mismos trozos que antes, sin comprimir aunque se acepte gzip', async () => {
    const entero = (await pedirBytes('/pantalla.mp4')).cuerpo;
    const casos = [['bytes=0-99', 0, 99], ['bytes=100-', 100, entero.length - 1], ['bytes=-10', entero.length - 10, entero.length - 1]];
    for (const [rango, desde, hasta] of casos) {
      const r = await pedirBytes('/pantalla.mp4', { Range: rango, 'Accept-Encoding': 'gzip' });
      assert.equal(r.estado, 206, rango);
      assert.equal(r.cabeceras['content-range'], `bytes ${desde}-${hasta}/${entero.length}`, rango);
      assert.equal(r.cabeceras['accept-ranges'], 'bytes');
      assert.equal(r.cabeceras['content-encoding'], undefined);
      assert.ok(r.cuerpo.equals(entero.subarray(desde, hasta + 1)), rango);
    }
    const fuera = await pedirBytes('/pantalla.mp4', { Range: 'bytes=99999999-' });
    assert.equal(fuera.estado, 416);
  });
});
