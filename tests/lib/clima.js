'use strict';
// /api/clima del programa real (Linux o Windows bajo Wine) en un espacio de red y de montajes propio
// que solo tiene la interfaz local: primero sin red; luego el nombre del servicio apunta a 127.0.0.1,
// donde se pone un servicio mudo, uno con un certificado ajeno y uno TLS con una autoridad de la prueba.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const tls = require('node:tls');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const wine = require('./wine');
const { arrancarServidor } = require('../lib/servidor');

const SIN_CONEXION = '{"error":"sin_clima","mensaje":"Sin conexión para el clima."}\n';
const ILEGIBLE = '{"error":"sin_clima","mensaje":"No se pudo leer el clima."}\n';
const CONSULTA = '/v1/forecast?latitude=6.5000&longitude=-75.6573' +
  '&current=temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m' +
  '&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max' +
  '&hourly=temperature_2m,weather_code&timezone=America%2FBogota&forecast_days=2';

// La hora de pared de Bogotá (UTC − 5) como fecha UTC.
function enBogota(ms) { return new Date(ms - 5 * 3600e3); }
function etiqueta(h) { return (h % 12 === 0 ? 12 : h % 12) + (h < 12 ? ' a. m.' : ' p. m.'); }

// Un pronóstico de 48 horas desde la medianoche de hoy en Bogotá.
function pronostico() {
  const hoy = enBogota(Date.now());
  const inicio = Date.UTC(hoy.getUTCFullYear(), hoy.getUTCMonth(), hoy.getUTCDate());
  const time = [];
  for (let i = 0; i < 48; i++) time.push(new Date(inicio + i * 3600e3).toISOString().slice(0, 16));
  return JSON.stringify({
    current: { temperature_2m: 24.3, relative_humidity_2m: 61, weather_code: 3, wind_speed_10m: 7.9 },
    hourly: { time, temperature_2m: time.map((_, i) => i + 0.5), weather_code: time.map((_, i) => i % 4) },
    daily: { temperature_2m_max: [26.5, 27], temperature_2m_min: [15.25, 16], precipitation_probability_max: [80, 45] }
  });
}

function respuesta(codigo, cuerpo) {
  const datos = Buffer.from(cuerpo);
  return Buffer.concat([Buffer.from('HTTP/1.1 ' + codigo + ' X\r\nContent-Type: application/json\r\nContent-Length: ' +
    datos.length + '\r\nConnection: close\r\n\r\n'), datos]);
}

// El servicio falso: contesta cada pedido según `modo` y guarda la cabecera de cada uno.
function servicioTls(certs) {
  const estado = { modo: null, pedidos: [], conexiones: new Set() };
  const servidor = tls.createServer({ key: fs.readFileSync(certs.clave), cert: fs.readFileSync(certs.cert) }, (s) => {
    estado.conexiones.add(s);
    s.on('close', () => estado.conexiones.delete(s));
    s.on('error', () => {});
    let cabeza = '';
    s.on('data', (d) => {
      if (cabeza.includes('\r\n\r\n')) return;
      cabeza += d.toString('latin1');
      if (!cabeza.includes('\r\n\r\n')) return;
      estado.pedidos.push(cabeza.slice(0, cabeza.indexOf('\r\n\r\n')));
      if (estado.modo === 'goteo') {
        s.write('HTTP/1.1 200 OK\r\nContent-Length: 600\r\nConnection: close\r\n\r\n');
        let enviados = 0;
        const reloj = setInterval(() => {
          if (s.destroyed || ++enviados > 60) return clearInterval(reloj);
          s.write(' '.repeat(10));
        }, 200);
        s.on('close', () => clearInterval(reloj));
      } else if (estado.modo === 'enorme') {
        s.end(respuesta(200, '{"hourly":{"time":["' + 'x'.repeat(2 << 20) + '"]}}'));
      } else if (estado.modo === 'noJson') {
        s.end(respuesta(502, '<html>502 Bad Gateway</html>'));
      } else {
        s.end(respuesta(200, pronostico()));
      }
    });
  });
  return {
    estado,
    abrir: () => new Promise((r) => servidor.listen(443, '127.0.0.1', r)),
    cerrar: () => {
      for (const s of estado.conexiones) s.destroy();
      return new Promise((r) => servidor.close(r));
    }
  };
}

function montar(origen, destino) {
  const r = spawnSync('mount', ['--bind', origen, destino]);
  if (r.status !== 0) throw new Error('no se pudo montar ' + destino + ': ' + String(r.stderr));
}

// Arranca el programa dentro del espacio aislado; el de Windows con su wineserver nacido aquí,
// porque Wine abre los sockets en él.
async function arrancar(sistema, prefijo) {
  const config = { ciudad: 'Envigado', lat: 6.5, lon: -75.6573 };
  if (sistema === 'linux') return arrancarServidor({ config });
  wine.pararWine(prefijo);
  const exe = await wine.arrancarExe(prefijo, { config });
  await exe.esperarPuerto();
  return exe;
}

// Dentro del espacio aislado: pide el clima en cada situación y escribe las medidas.
async function dentro(sistema, prefijo, certs, salida) {
  const medidas = {};
  // Las raíces de confianza del sistema: aquí solo está la autoridad de la prueba.
  montar(certs.ca, '/etc/ssl/certs/ca-certificates.crt');
  const programa = await arrancar(sistema, prefijo);
  try {
    const medir = async () => {
      const inicio = Date.now();
      const r = await programa.pedir('GET', '/api/clima');
      return { estado: r.estado, texto: r.texto, ms: Date.now() - inicio, antes: inicio, despues: Date.now() };
    };
    medidas.sinRed = await medir();

    const hosts = path.join(programa.dir, 'hosts');
    fs.writeFileSync(hosts, '127.0.0.1 localhost\n127.0.0.1 api.open-meteo.com\n');
    montar(hosts, '/etc/hosts');
    const abiertas = new Set();
    const mudo = net.createServer((s) => { abiertas.add(s); s.on('error', () => {}); });
    await new Promise((r) => mudo.listen(443, '127.0.0.1', r));
    medidas.mudo = await medir();
    for (const s of abiertas) s.destroy();
    await new Promise((r) => mudo.close(r));

    // Un certificado para el mismo nombre que no firma la autoridad de confianza.
    const ajeno = servicioTls(certs.ajeno);
    await ajeno.abrir();
    medidas.ajeno = await medir();
    medidas.pedidosAjeno = ajeno.estado.pedidos.length;
    await ajeno.cerrar();

    const servicio = servicioTls(certs);
    await servicio.abrir();
    for (const modo of ['goteo', 'enorme', 'noJson', 'exito']) {
      servicio.estado.modo = modo;
      medidas[modo] = await medir();
    }
    medidas.guardado = await medir();
    medidas.pedidos = servicio.estado.pedidos;
    await servicio.cerrar();
  } finally {
    await programa.cerrar();
  }
  fs.writeFileSync(salida, JSON.stringify(medidas));
}

function hacerCertificados(carpeta) {
  const f = (n) => path.join(carpeta, n);
  fs.writeFileSync(f('ext.cnf'), 'subjectAltName=DNS:api.open-meteo.com\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  const ordenes = [
    ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=ZUNEL Vizi prueba CA', '-keyout', f('ca.key'), '-out', f('ca.pem')],
    ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=api.open-meteo.com', '-keyout', f('srv.key'), '-out', f('srv.csr')],
    ['x509', '-req', '-in', f('srv.csr'), '-CA', f('ca.pem'), '-CAkey', f('ca.key'), '-CAcreateserial', '-days', '2',
      '-extfile', f('ext.cnf'), '-out', f('srv.pem')],
    ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=api.open-meteo.com',
      '-addext', 'subjectAltName=DNS:api.open-meteo.com', '-keyout', f('ajeno.key'), '-out', f('ajeno.pem')]
  ];
  for (const o of ordenes) {
    const r = spawnSync('openssl', o, { stdio: 'ignore' });
    if (r.error || r.status !== 0) return null;
  }
  return { ca: f('ca.pem'), cert: f('srv.pem'), clave: f('srv.key'), ajeno: { cert: f('ajeno.pem'), clave: f('ajeno.key') } };
}

function motivoParaSaltar(sistema, binario) {
  if (sistema === 'wine') {
    const m = wine.faltaWine();
    if (m) return m;
  } else if (!fs.existsSync(binario)) {
    return 'falta ' + binario;
  }
  const r = spawnSync('unshare', ['-n', '-m', 'true']);
  if (r.error || r.status !== 0) return 'no se puede crear un espacio de red propio (unshare -n -m)';
  return null;
}

// La prueba entera, igual para los dos sistemas; `binario` solo sirve para saber si hay que saltarla.
function probarClima(sistema, binario) {
  test('/api/clima del programa (' + sistema + ') sin red, con el servicio mudo, con un certificado ajeno y con un servicio local',
    { timeout: 300000 }, async (t) => {
      const motivo = motivoParaSaltar(sistema, binario);
      if (motivo) return t.skip(motivo);
      const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-clima-'));
      t.after(() => fs.rmSync(carpeta, { recursive: true, force: true }));
      const certs = hacerCertificados(carpeta);
      assert.ok(certs, 'openssl no pudo hacer los certificados');
      let prefijo = '';
      if (sistema === 'wine') {
        prefijo = wine.prepararPrefijo();
        t.after(() => wine.borrarPrefijo(prefijo));
      }

      const salida = path.join(carpeta, 'medidas.json');
      const hijo = spawn('unshare', ['-n', '-m', process.execPath, __filename, sistema, prefijo, JSON.stringify(certs), salida],
        { stdio: ['ignore', 'inherit', 'inherit'] });
      assert.strictEqual(await new Promise((r) => hijo.once('exit', r)), 0);
      const m = JSON.parse(fs.readFileSync(salida, 'utf8'));
      t.diagnostic(['sinRed', 'mudo', 'ajeno', 'goteo', 'enorme', 'noJson', 'exito', 'guardado'].map((k) => k + ' ' + m[k].ms + ' ms').join('; '));

      const casos = [
        ['sin red', m.sinRed, 502, SIN_CONEXION, 0, 8000],
        ['servicio mudo', m.mudo, 502, SIN_CONEXION, 7900, 9500],
        ['certificado sin confianza', m.ajeno, 502, SIN_CONEXION, 0, 8000],
        ['cuerpo que sigue llegando', m.goteo, 502, ILEGIBLE, 7900, 9500],
        ['cuerpo de más de 1 MiB', m.enorme, 502, ILEGIBLE, 0, 8000],
        ['no es JSON', m.noJson, 502, ILEGIBLE, 0, 8000]
      ];
      for (const [nombre, r, estado, texto, minimo, maximo] of casos) {
        assert.strictEqual(r.estado, estado, nombre);
        assert.strictEqual(r.texto, texto, nombre);
        assert.ok(r.ms >= minimo && r.ms < maximo, nombre + ': ' + r.ms + ' ms');
      }
      assert.strictEqual(m.pedidosAjeno, 0, 'con un certificado sin confianza no sale ningún pedido');

      assert.strictEqual(m.exito.estado, 200, m.exito.texto);
      const o = JSON.parse(m.exito.texto);
      const { horas } = o;
      o.horas = [];
      assert.strictEqual(JSON.stringify(o) + '\n', '{"ciudad":"Envigado","codigo":3,"descripcion":"Nublado","horas":[],' +
        '"humedad":61,"lluvia":80,"max":26.5,"min":15.25,"temp":24.3,"viento":7.9}\n');
      assert.strictEqual(horas.length, 6);
      const primera = [m.exito.antes, m.exito.despues].map((ms) => enBogota(ms).getUTCHours());
      assert.ok(primera.map(etiqueta).includes(horas[0].hora), horas[0].hora);
      const h0 = primera[primera.map(etiqueta).indexOf(horas[0].hora)];
      assert.deepStrictEqual(horas[0], { codigo: h0 % 4, hora: etiqueta(h0), temp: h0 + 0.5 });

      assert.strictEqual(m.guardado.texto, m.exito.texto, 'lo guardado sirve la segunda vez');
      assert.strictEqual(m.pedidos.length, 4, 'el servicio ve un pedido por fallo y uno por el éxito, ninguno más');
      const lineas = m.pedidos[3].split('\r\n');
      assert.strictEqual(lineas[0], 'GET ' + CONSULTA + ' HTTP/1.1');
      assert.ok(lineas.includes('Host: api.open-meteo.com'), m.pedidos[3]);
      t.diagnostic('pedido: ' + JSON.stringify(m.pedidos[3]));
    });
}

// Este archivo también es el proceso que corre dentro del espacio aislado.
if (require.main === module) {
  spawnSync('ip', ['link', 'set', 'lo', 'up']);
  const [sistema, prefijo, certs, salida] = process.argv.slice(2);
  dentro(sistema, prefijo, JSON.parse(certs), salida).then(() => process.exit(0), (e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { probarClima };
