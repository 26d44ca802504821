'use strict';
// Corre dentro del espacio de red de una tableta: prueba PIN en "/api/login" desde varias direcciones de origen.
// Uso: node intentos_pin.js '{"puerto":1,"destinos":[{"host":"10.0.0.1","desde":"10.0.0.2","pin":"0000","veces":5}]}'
// Escribe en la salida {"estados":{"401":20,...},"lista":[401,429,...],"cuerpos":[{...},...]}.
const http = require('node:http');

function intentar(puerto, d) {
  return new Promise((resolver) => {
    const v6 = d.host.includes(':');
    const cuerpo = JSON.stringify({ pin: d.pin });
    const r = http.request({
      host: d.host + (v6 && d.zona ? '%' + d.zona : ''),
      family: v6 ? 6 : 4,
      port: puerto,
      localAddress: d.desde + (v6 && d.zona ? '%' + d.zona : ''),
      method: 'POST',
      path: '/api/login',
      agent: false,
      headers: { Host: (v6 ? '[' + d.host + ']' : d.host) + ':' + puerto, 'Content-Type': 'application/json' }
    }, (res) => {
      let texto = '';
      res.on('data', (t) => { texto += t; });
      res.on('end', () => {
        let json = null;
        try { json = JSON.parse(texto); } catch (e) { json = null; }
        resolver({ estado: res.statusCode, json });
      });
    });
    r.on('error', (e) => resolver({ estado: 'error ' + e.code, json: null }));
    r.end(cuerpo);
  });
}

(async () => {
  const op = JSON.parse(process.argv[2]);
  const estados = {};
  const lista = [];
  const cuerpos = [];
  for (const d of op.destinos) {
    for (let i = 0; i < (d.veces || 1); i++) {
      const { estado, json } = await intentar(op.puerto, d);
      estados[estado] = (estados[estado] || 0) + 1;
      lista.push(estado);
      cuerpos.push(json);
    }
  }
  process.stdout.write(JSON.stringify({ estados, lista, cuerpos }));
})();
