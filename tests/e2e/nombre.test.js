'use strict';
// El PC en la red como NOMBRE.local: contesta por multicast en la red de la tableta, cede el nombre a otro equipo que
// ya lo tiene, cambia de nombre al guardarlo, muda el panel emparejado en una IP y sigue un cambio de dirección.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const red = require('../lib/red');
const mdns = require('../lib/mdns');
const { arrancarServidor } = require('../lib/servidor');
const { abrirConfigurar, chromiumEnTableta, guardarCambios } = require('../lib/configurar');
const { esperar } = require('../lib/esperar');
const { vigilarPIN } = require('../lib/panel');

const PIN = '4826';
const hex = (b) => b.toString('hex');
const pregunta = (nombre, tipo, extra) => hex(mdns.consulta(Object.assign({ id: 0, preguntas: [{ nombre, tipo }] }, extra || {})));

/* El panel en la tableta emparejado con el PIN, con un ajuste propio en su almacenamiento. */
async function emparejarEnIP(nav, base) {
  const p = await nav.pagina(1024, 768);
  await vigilarPIN(p);
  await p.goto(base + '/');
  const token = await p.evaluate(async (pin) => {
    const r = await fetch('/api/login', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ pin }) });
    const t = (await r.json()).token;
    localStorage.setItem('vevodivuz_token', t);
    localStorage.setItem('vevodivuz_telefono', '1');
    return t;
  }, PIN);
  assert.match(token, /^[0-9a-f]{64}$/);
  return { p, token };
}

test('NOMBRE.local en la red de la tableta, con el programa real', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const local = await red.crearRedLocal();
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-nombre-'));
  const tab = local.tableta.nombre;
  let servidor, rival, navPC, navTableta, navSinNombre;
  t.after(async () => {
    for (const n of [navSinNombre, navTableta, navPC]) if (n) await n.cerrar().catch(() => {});
    if (rival) await rival.cerrar();
    if (servidor) await servidor.cerrar();
    await local.cerrar();
    fs.rmSync(carpeta, { recursive: true, force: true });
  });
  // Otro equipo de la red ya se llama salon.local cuando arranca el programa.
  rival = await mdns.arrancarRival(tab, 'salon.local', [local.tableta.ipTableta]);
  servidor = await arrancarServidor({
    config: { pin: PIN, nombre_red: 'Salon' }, prefijo: ['ip', 'netns', 'exec', local.pc.nombre], host: local.pc.ipPrueba
  });
  const base = () => `http://${local.pc.ip}:${servidor.puerto}`;

  await t.test('otro equipo ya se llama salon.local: el programa sondea, toma salon-2 y lo dice en la consola', async () => {
    await esperar(() => /ya se llama salon\.local: este PC atiende ahora como salon-2\.local\.\n/.test(servidor.salida()), 10000, 'aviso del choque');
    assert.match(servidor.salida(), /^ {4}http:\/\/salon\.local:\d+\n {4}http:\/\/10\.233\./m, 'el cartel, con el nombre primero');
    const ip = await esperar(() => mdns.resolver(tab, 'salon-2.local'), 10000, 'salon-2.local contestado');
    assert.equal(ip, local.pc.ip);
    // Por salon.local solo contesta el otro equipo.
    const l = await mdns.enviarEn(tab, { paquetes: [pregunta('salon.local', 'A')], ms: 700 });
    assert.deepEqual(mdns.registrosDe(l, local.pc.ip, 'salon.local'), []);
    assert.notDeepEqual(mdns.registrosDe(l, local.tableta.ipTableta, 'salon.local'), []);
    await rival.cerrar();
    rival = null;
  });

  await t.test('contesta A, AAAA, con respuesta directa y a un cliente corriente, solo con la dirección de esa red', async () => {
    const nombre = 'salon-2.local';
    const casos = [
      { que: 'A al grupo', envio: {}, tipo: 'A', grupo: true },
      { que: 'cualquiera al grupo', envio: {}, tipo: 'ANY', grupo: true },
      { que: 'bit QU: directa al 5353 de la tableta', envio: { enlazar: local.tableta.ipTableta }, tipo: 'A', qu: true, directa: true },
      { que: 'sin bit QU no hay respuesta directa', envio: { enlazar: local.tableta.ipTableta }, tipo: 'A', nada: true },
      { que: 'cliente corriente desde otro puerto', envio: { desdeOtroPuerto: true }, tipo: 'A', id: 0x4242, directa: true, legada: true }
    ];
    for (const c of casos) {
      // Lo mismo no se repite al grupo antes de un segundo: cada caso espera su turno.
      await new Promise((r) => setTimeout(r, 1100));
      const paquete = hex(mdns.consulta({ id: c.id || 0, preguntas: [{ nombre, tipo: c.tipo, qu: c.qu }] }));
      const l = await mdns.enviarEn(tab, Object.assign({ paquetes: [paquete], ms: 600 }, c.envio));
      const a = mdns.registrosDe(l, local.pc.ip, nombre, 'A');
      if (c.nada) {
        assert.deepEqual(a, [], c.que);
        continue;
      }
      assert.equal(a.length, 1, c.que + ': ' + JSON.stringify(l.map((x) => x.m)));
      // La red de pruebas del PC (10.234.…) es otra interfaz: su dirección no va en la respuesta.
      assert.equal(a[0].datos, local.pc.ip, c.que);
      assert.equal(a[0].puerto, 5353, c.que + ': sale del 5353');
      assert.equal(a[0].exclusivo, !c.legada, c.que);
      assert.ok(c.legada ? a[0].vida <= 10 : a[0].vida === 120, c.que + ': vida ' + a[0].vida);
      if (c.legada) {
        const m = l.find((x) => x.de === local.pc.ip).m;
        assert.equal(m.id, 0x4242, c.que);
        assert.deepEqual(m.preguntas, [{ nombre, tipo: 1 }], c.que);
      }
      if (c.tipo === 'ANY') {
        const todos = l.filter((x) => x.de === local.pc.ip).flatMap((x) => x.m.respuestas);
        for (const r of todos.filter((x) => x.tipo === 28)) assert.match(r.datos, /^fe[89ab]/, 'AAAA de enlace local de esa red');
      }
    }
  });

  await t.test('los paquetes mal formados no tienen respuesta ni paran al respondedor', async () => {
    const buena = mdns.consulta({ id: 0, preguntas: [{ nombre: 'salon-2.local', tipo: 'A' }] });
    const cab = (qd, an) => [0, 0, an ? 0x84 : 0, 0, qd >> 8, qd & 255, an >> 8, an & 255, 0, 0, 0, 0];
    const malos = {
      'cortado en el nombre': buena.subarray(0, 20),
      'cortado antes del tipo': buena.subarray(0, buena.length - 3),
      'puntero a sí mismo': Buffer.from(cab(1, 0).concat([0xC0, 12, 0, 1, 0, 1])),
      'bucle de dos punteros': Buffer.from(cab(1, 0).concat([6, 115, 97, 108, 111, 110, 45, 0xC0, 12, 0, 1, 0, 1])),
      'puntero hacia delante': Buffer.from(cab(1, 0).concat([0xC0, 14, 0, 0, 1, 0, 1])),
      '65535 preguntas': Buffer.concat([Buffer.from(cab(65535, 0)), buena.subarray(12)]),
      '65535 respuestas en una respuesta': Buffer.from(cab(0, 65535).concat([0, 0, 1, 0, 1])),
      'etiqueta de 64': Buffer.from(cab(1, 0).concat([64], new Array(64).fill(97), [0, 0, 1, 0, 1])),
      'solo cabecera': Buffer.from(cab(1, 0)),
      'vacío': Buffer.alloc(0)
    };
    await new Promise((r) => setTimeout(r, 1100));
    const l = await mdns.enviarEn(tab, { paquetes: Object.values(malos).map(hex), entre: 30, ms: 600 });
    assert.deepEqual(l.filter((x) => x.de === local.pc.ip).map((x) => x.m), [], 'ninguna respuesta');
    assert.equal(await mdns.resolver(tab, 'salon-2.local'), local.pc.ip, 'y sigue contestando');
    assert.equal(servidor.proceso.exitCode, null);
  });

  let pc;
  await t.test('el nombre en la red guardado en la configuración: contesta el nuevo, y el viejo se despide', async () => {
    navPC = await chromiumEnTableta(local.pc, carpeta);
    pc = await abrirConfigurar(navPC, `http://127.0.0.1:${servidor.puerto}/`);
    assert.equal(await pc.inputValue('#g-nombre-red'), 'salon');
    // Sin cambiar el nombre guardado se ve el que de verdad atiende.
    await pc.waitForFunction(() => /^http:\/\/salon-2\.local:\d+$/.test(document.getElementById('g-nombre-red-direccion').textContent));
    await pc.fill('#g-nombre-red', 'Cocina <b>PC</b>');
    assert.equal(await pc.textContent('#g-nombre-red-direccion'), `http://cocina--b-pc--b-.local:${servidor.puerto}`);
    await pc.fill('#g-nombre-red', 'Cocina');
    assert.equal(await pc.textContent('#g-nombre-red-direccion'), `http://cocina.local:${servidor.puerto}`);
    const escucha = await mdns.escucharEn(tab, 3000);
    await guardarCambios(pc);
    const oido = await escucha.fin;
    const despedida = mdns.registrosDe(oido, local.pc.ip, 'salon-2.local', 'A');
    assert.ok(despedida.length > 0 && despedida.every((r) => r.vida === 0), 'despedida con vida 0: ' + JSON.stringify(despedida));
    assert.equal(await esperar(() => mdns.resolver(tab, 'cocina.local'), 5000, 'cocina.local'), local.pc.ip);
    // Pasado el segundo de silencio tras la respuesta anterior, para que el null diga algo.
    await new Promise((r) => setTimeout(r, 1100));
    assert.equal(await mdns.resolver(tab, 'salon-2.local'), null);
    assert.equal(JSON.parse(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8')).nombre_red, 'cocina');
    await pc.waitForFunction(() => /^http:\/\/cocina\.local:\d+$/.test(document.getElementById('g-nombre-red-direccion').textContent));
    // La tarjeta de emparejar ofrece el nombre primero (la renueva ella sola), y el QR lo lleva.
    const nombre = `http://cocina.local:${servidor.puerto}`;
    await pc.waitForFunction((n) => { const o = document.querySelector('#emparejar-red option'); return o && o.textContent === n; }, nombre, { timeout: 12000 });
    const opciones = await pc.$$eval('#emparejar-red option', (l) => l.map((o) => o.textContent));
    assert.deepEqual(opciones.slice(0, 2), [nombre, base()]);
    assert.equal(await pc.textContent('#emparejar-direccion'), nombre);
    assert.deepEqual(pc.errores, []);
  });

  const perfil = fs.mkdtempSync(path.join(carpeta, 'perfil-'));
  const abrirTableta = async () => {
    // Justo tras otra consulta el PC calla un segundo por multicast: como un resolvedor de verdad, se repite.
    const ip = await esperar(() => mdns.resolver(tab, 'cocina.local'), 5000, 'el resolvedor de la prueba encuentra cocina.local');
    return chromiumEnTableta(local.tableta, carpeta, { perfil, args: ['--host-resolver-rules=MAP cocina.local ' + ip] });
  };

  await t.test('el panel emparejado en la IP se muda a cocina.local con sus ajustes; el código de la mudanza vale una vez', async () => {
    navTableta = await abrirTableta();
    const { p, token } = await emparejarEnIP(navTableta, base());
    const visitadas = [];
    p.on('framenavigated', (f) => { if (f === p.mainFrame()) visitadas.push(f.url()); });
    const nuevaBase = `http://cocina.local:${servidor.puerto}`;
    await p.reload();
    await p.waitForURL(nuevaBase + '/', { timeout: 15000 });
    await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'PC conectado');
    const codigo = /#mudanza=([0-9a-f]{32})/.exec(visitadas.find((u) => u.includes('#mudanza=')) || '');
    assert.ok(codigo, 'llegó con el código en el fragmento: ' + visitadas.join(' '));
    assert.equal(p.url(), nuevaBase + '/', 'el código no se queda en la barra');
    const allí = await p.evaluate(() => ({ token: localStorage.getItem('vevodivuz_token'), tel: localStorage.getItem('vevodivuz_telefono') }));
    assert.match(allí.token, /^[0-9a-f]{64}$/);
    assert.notEqual(allí.token, token, 'la dirección nueva tiene su propio token');
    assert.equal(allí.tel, '1', 'el modo teléfono viajó');
    assert.equal(await p.evaluate(() => window.__pinVisto), false);
    assert.equal(await p.evaluate(() => modoTelefono), true);
    const otraVez = await p.evaluate(async (c) => (await fetch('/api/login', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ pin: c }) })).status, codigo[1]);
    assert.equal(otraVez, 401, 'el código ya se usó');
    // Volver a abrir la IP lleva al nombre sin pedir otro código.
    const mudanzas = [];
    p.on('request', (r) => { if (r.url().endsWith('/api/mudanza')) mudanzas.push(r.url()); });
    await p.goto(base() + '/');
    await p.waitForURL(nuevaBase + '/', { timeout: 15000 });
    assert.deepEqual(mudanzas, []);
    assert.deepEqual(p.errores, []);
  });

  await t.test('una tableta que no resuelve .local se queda en la IP, conectada y sin aviso', async () => {
    navSinNombre = await chromiumEnTableta(local.tableta, carpeta);
    const { p } = await emparejarEnIP(navSinNombre, base());
    await p.reload();
    await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'PC conectado');
    await p.waitForFunction(() => !mudandose, null, { timeout: 20000 });
    assert.equal(p.url(), base() + '/');
    assert.equal(await p.textContent('#toast'), '');
    assert.deepEqual(p.errores, []);
  });

  await t.test('el PC cambia de dirección: en menos de 10 s el nombre da la nueva y el panel en cocina.local sigue conectado', async () => {
    const antes = local.pc.ip;
    const nueva = local.cambiarDireccionPC();
    const desde = Date.now();
    await esperar(async () => (await mdns.resolver(tab, 'cocina.local', 400)) === nueva, 10000, 'la dirección nueva');
    const tardo = Date.now() - desde;
    assert.ok(tardo < 10000, 'tardó ' + tardo + ' ms');
    t.diagnostic('el nombre dio la dirección nueva a los ' + tardo + ' ms');
    assert.notEqual(nueva, antes);
    // El navegador de la tableta vuelve a resolver el nombre (el mismo perfil: mismo token, sin emparejar otra vez).
    await navTableta.cerrar();
    navTableta = await abrirTableta();
    const p = await navTableta.pagina(1024, 768);
    await p.goto(`http://cocina.local:${servidor.puerto}/`);
    await p.waitForFunction(() => document.getElementById('conexion-texto').textContent === 'PC conectado', null, { timeout: 15000 });
    assert.equal(await p.isVisible('#pin-overlay.visible'), false);
    assert.equal(await p.evaluate(() => modoTelefono), true);
  });
});

test('con el 5353 ocupado sin compartir, una línea en la consola y todo lo demás como siempre', async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const local = await red.crearRedLocal();
  let servidor = null;
  // Un programa que toma el puerto en exclusiva, en IPv4 y en IPv6.
  const guion = "const d=require('node:dgram');const a=d.createSocket('udp4');const b=d.createSocket({type:'udp6',ipv6Only:true});" +
    "a.bind(5353,()=>b.bind(5353,()=>console.log('listo')));";
  const { spawn } = require('node:child_process');
  const ocupa = spawn('ip', ['netns', 'exec', local.pc.nombre, process.execPath, '-e', guion]);
  t.after(async () => {
    if (servidor) await servidor.cerrar();
    ocupa.kill('SIGKILL');
    await local.cerrar();
  });
  await new Promise((r, f) => { ocupa.stdout.once('data', r); ocupa.once('exit', f); });
  servidor = await arrancarServidor({ config: { pin: PIN, nombre_red: 'salon' }, prefijo: ['ip', 'netns', 'exec', local.pc.nombre], host: local.pc.ipPrueba });
  await esperar(() => servidor.salida().includes('ciérrala.'), 10000, 'el cartel');
  const lineas = servidor.salida().split('\n').filter((l) => l.includes('5353'));
  assert.equal(lineas.length, 1, servidor.salida());
  assert.match(lineas[0], /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d  No se pudo compartir el puerto 5353 del DNS multicast \(.+\): la tableta no encontrará el PC por su nombre \.local, pero sí en las direcciones IP\.$/);
  assert.doesNotMatch(servidor.salida(), /\.local:/, 'el cartel no ofrece un nombre que nadie contesta');
  assert.match(servidor.salida(), new RegExp('^ {4}http://' + local.pc.ip.replace(/\./g, '\\.') + ':', 'm'));
  const login = await servidor.pedir('POST', '/api/login', { pin: PIN });
  assert.equal(login.estado, 200);
  const quien = await servidor.pedir('GET', '/api/quien', undefined, { 'X-Token': login.json.token });
  assert.equal(quien.json.direccion_red, '');
});
