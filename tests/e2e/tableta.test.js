'use strict';
// Acceso desde una tableta de verdad en la red: PIN, bloqueo, cookie y token.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor, puertoLibre } = require('../lib/servidor');
const red = require('../lib/red');

// curl dentro del espacio de red de la tableta; devuelve estado, cabeceras y cuerpo.
// `desde`: otra dirección de origen de la tableta (otro aparato de la misma red).
function curl(tableta, metodo, url, { cuerpo, cabeceras, desde } = {}) {
  const args = ['-s', '-S', '-i', '-m', '10', '-X', metodo, url];
  if (desde) args.push('--interface', desde);
  for (const [k, v] of Object.entries(cabeceras || {})) args.push('-H', k + ': ' + v);
  if (cuerpo !== undefined) args.push('-H', 'Content-Type: application/json', '--data-binary', cuerpo);
  const r = tableta.ejecutar('curl', args);
  assert.strictEqual(r.status, 0, r.stderr);
  const [cabeza, ...resto] = r.stdout.split('\r\n\r\n');
  const lineas = cabeza.split('\r\n');
  const estado = Number(lineas[0].split(' ')[1]);
  const cab = {};
  for (const l of lineas.slice(1)) {
    const i = l.indexOf(':');
    cab[l.slice(0, i).toLowerCase()] = l.slice(i + 1).trim();
  }
  const texto = resto.join('\r\n\r\n');
  let json = null;
  try { json = JSON.parse(texto); } catch (e) { json = null; }
  return { estado, cab, texto, json };
}

test('una tableta se empareja con el PIN y solo con él', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const servidor = await arrancarServidor({ config: { pin: '4321' } });
  const tableta = await red.crearTableta({ ipv4: 1 });
  t.after(async () => { await tableta.cerrar(); await servidor.cerrar(); });
  const base = 'http://' + tableta.ipPC + ':' + servidor.puerto;

  await t.test('sin token, cada ruta guardada se niega y la página sí llega', () => {
    for (const [metodo, ruta] of [['GET', '/api/panel'], ['GET', '/api/config'], ['POST', '/api/config'],
      ['POST', '/api/restablecer'], ['GET', '/api/estado'], ['GET', '/api/clima'], ['POST', '/api/accion']]) {
      const r = curl(tableta, metodo, base + ruta, { cuerpo: metodo === 'POST' ? '{}' : undefined });
      assert.strictEqual(r.estado, 401, metodo + ' ' + ruta);
      assert.strictEqual(r.texto, '{"error":"sin_autorizar"}\n');
    }
    assert.strictEqual(curl(tableta, 'GET', base + '/').estado, 200);
    // Desde la tableta, "Host: localhost" no la convierte en el PC.
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', { cabeceras: { Host: 'localhost' } }).estado, 401);
  });

  let token;
  await t.test('el PIN correcto da el token y la cookie', () => {
    const r = curl(tableta, 'POST', base + '/api/login', { cuerpo: '{"pin":"4321"}' });
    assert.strictEqual(r.estado, 200);
    token = r.json.token;
    assert.match(token, /^[0-9a-f]{64}$/);
    assert.strictEqual(r.cab['set-cookie'], 'vevodivuz=' + token + '; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict');
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', { cabeceras: { 'X-Token': token } }).estado, 200);
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', { cabeceras: { Cookie: 'vevodivuz=' + token } }).estado, 200);
    // Un X-Token equivocado manda aunque la cookie sea buena.
    const mixto = curl(tableta, 'GET', base + '/api/panel', { cabeceras: { 'X-Token': 'malo', Cookie: 'vevodivuz=' + token } });
    assert.strictEqual(mixto.estado, 401);
  });

  await t.test('cinco PIN malos bloquean incluso el bueno', () => {
    for (let i = 0; i < 5; i++) {
      const r = curl(tableta, 'POST', base + '/api/login', { cuerpo: '{"pin":"0000"}' });
      assert.strictEqual(r.estado, 401);
      assert.strictEqual(r.json.error, 'pin_malo');
      assert.strictEqual(r.json.mensaje, 'PIN incorrecto. Revisa el número en la ventana del PC.');
    }
    const r = curl(tableta, 'POST', base + '/api/login', { cuerpo: '{"pin":"4321"}' });
    assert.strictEqual(r.estado, 429);
    assert.strictEqual(r.json.error, 'demasiados_intentos');
    assert.match(r.json.mensaje, /^Espera (un minuto|[1-5]?\d segundos) e inténtalo de nuevo\.$/);
    assert.match(r.cab['retry-after'], /^\d+$/);
    // El PC mismo sigue entrando sin PIN.
    return servidor.pedir('GET', '/api/panel').then((p) => assert.strictEqual(p.estado, 200));
  });

  await t.test('dos tabletas, dos tokens; desconectar una no saca a la otra', async () => {
    const iPad = { 'User-Agent': 'Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X) AppleWebKit/601.1.46 Mobile/13G36 Safari/601.1' };
    const otra = curl(tableta, 'POST', base + '/api/login', { cuerpo: '{"pin":"4321"}', desde: tableta.ipv4[0], cabeceras: iPad });
    assert.strictEqual(otra.estado, 200);
    assert.notStrictEqual(otra.json.token, token);
    const lista = (await servidor.pedir('GET', '/api/tabletas')).json.tabletas;
    const suya = lista.find((x) => x.direccion === tableta.ipv4[0]);
    assert.strictEqual(suya.nombre, 'iPad');
    const quitar = await servidor.pedir('POST', '/api/tabletas', { desconectar: suya.id });
    assert.strictEqual(quitar.estado, 200);
    const desde = { desde: tableta.ipv4[0] };
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', Object.assign({ cabeceras: { 'X-Token': otra.json.token } }, desde)).estado, 401);
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', { cabeceras: { 'X-Token': token } }).estado, 200);
    // Ni el archivo de tabletas ni sus respuestas llevan un token.
    const archivo = fs.readFileSync(path.join(servidor.dir, 'tabletas.json'), 'utf8');
    assert.ok(!archivo.includes(token) && !archivo.includes(otra.json.token));
  });

  await t.test('un PIN nuevo guardado acaba con el token anterior', async () => {
    const actual = await servidor.pedir('GET', '/api/config');
    const registro = Object.assign({}, actual.json, { pin: '8642' });
    const guardado = await servidor.pedir('POST', '/api/config', registro);
    assert.strictEqual(guardado.estado, 200);
    assert.deepStrictEqual(guardado.json.avisos, ['PIN cambiado: el iPad pedirá el PIN nuevo.']);
    assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', { cabeceras: { 'X-Token': token } }).estado, 401);
  });
});

test('una tableta de antes entra con el token antiguo, recibe el suyo, y "Desconectar todas" lo acaba', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  // La carpeta de una instalación anterior: secreto y PIN fijo, sin tabletas.json.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-antes-'));
  const puerto = await puertoLibre();
  const secreto = crypto.randomBytes(24).toString('hex');
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ puerto, pin: '4321' }));
  fs.writeFileSync(path.join(dir, '.vevodivuz-secreto'), secreto, { mode: 0o600 });
  const antiguo = crypto.createHash('sha256').update(secreto + '|4321').digest('hex');
  const servidor = await arrancarServidor({ dir, puerto });
  const tableta = await red.crearTableta();
  t.after(async () => { await tableta.cerrar(); await servidor.cerrar(); fs.rmSync(dir, { recursive: true, force: true }); });
  const base = 'http://' + tableta.ipPC + ':' + puerto;
  const conToken = (tk) => ({ cabeceras: { 'X-Token': tk } });

  const r = curl(tableta, 'GET', base + '/api/panel', conToken(antiguo));
  assert.strictEqual(r.estado, 200);
  const propio = r.cab['x-token-nuevo'];
  assert.match(propio, /^[0-9a-f]{64}$/);
  assert.strictEqual(r.cab['set-cookie'], 'vevodivuz=' + propio + '; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict');
  const suya = curl(tableta, 'GET', base + '/api/estado', conToken(propio));
  assert.strictEqual(suya.estado, 200);
  assert.strictEqual(suya.cab['x-token-nuevo'], undefined);
  assert.strictEqual((await servidor.pedir('GET', '/api/tabletas')).json.tabletas.length, 1);

  assert.strictEqual((await servidor.pedir('POST', '/api/tabletas', { desconectar_todas: true })).estado, 200);
  assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', conToken(antiguo)).estado, 401);
  assert.strictEqual(curl(tableta, 'GET', base + '/api/panel', conToken(propio)).estado, 401);
});
