'use strict';
// Un servidor en 127.0.0.1 delante del programa real, para WebKit, que no tiene page.route: contesta las rutas que
// la prueba simula, añade cabeceras a las respuestas y pasa lo demás tal cual.
const http = require('node:http');

/**
 * op.responder(p) da { estado, cuerpo } o null para pasar la petición al programa; p es { metodo, ruta, cabeceras, cuerpo }.
 * op.cabeceras(p) da las cabeceras que se añaden a la respuesta, sea de la prueba o del programa.
 * Cada petición queda en `peticiones`.
 */
async function abrirIntermediario(puertoPrograma, op) {
  const peticiones = [];
  const servidor = http.createServer((req, res) => {
    const trozos = [];
    req.on('data', (t) => trozos.push(t));
    req.on('end', () => {
      const cuerpo = Buffer.concat(trozos);
      const p = { metodo: req.method, ruta: req.url, cabeceras: req.headers, cuerpo: cuerpo.toString('utf8') };
      peticiones.push(p);
      const extra = (op.cabeceras && op.cabeceras(p)) || {};
      const propia = op.responder ? op.responder(p) : null;
      if (propia) {
        res.writeHead(propia.estado || 200, Object.assign({ 'Content-Type': 'application/json; charset=utf-8' }, extra));
        res.end(JSON.stringify(propia.cuerpo));
        return;
      }
      const cabeceras = Object.assign({}, req.headers, { host: '127.0.0.1:' + puertoPrograma });
      const fuera = http.request({ host: '127.0.0.1', port: puertoPrograma, method: req.method, path: req.url, headers: cabeceras }, (r) => {
        res.writeHead(r.statusCode, Object.assign({}, r.headers, extra));
        r.pipe(res);
      });
      fuera.on('error', () => {
        res.writeHead(502);
        res.end();
      });
      fuera.end(cuerpo);
    });
  });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  return {
    url: 'http://127.0.0.1:' + servidor.address().port + '/',
    peticiones,
    cerrar: () => new Promise((r) => {
      servidor.closeAllConnections();
      servidor.close(r);
    })
  };
}

module.exports = { abrirIntermediario };
