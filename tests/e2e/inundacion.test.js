'use strict';
// Vecinos hostiles en la WiFi: respuestas que nadie lee, cuerpos grandes sin token y muchas conexiones desde una misma
// dirección. Otra tableta sigue entrando y la memoria no se dispara. Aquí en pequeño; bench/inundacion.js, a tamaño real.
const test = require('node:test');
const assert = require('node:assert');
const { arrancarServidor, memoriaResidente, socketsAbiertos } = require('../lib/servidor');
const red = require('../lib/red');
const { lanzarInundacion } = require('../lib/inundacion');
const { esperar, pausa } = require('../lib/esperar');

/* La página del panel pedida desde la otra tableta cada 200 ms durante `ms`: el peor tiempo y el pico de memoria. */
async function vigilar(s, tableta, ms) {
  const url = 'http://' + tableta.ipPC + ':' + s.puerto + '/';
  const v = { peorMs: 0, fallos: [], picoMB: 0, pedidas: 0 };
  const fin = Date.now() + ms;
  while (Date.now() < fin) {
    const r = tableta.ejecutar('curl', ['-s', '-o', '/dev/null', '-m', '5', '-w', '%{http_code} %{time_total}', url]);
    const [codigo, segundos] = r.stdout.split(' ');
    v.pedidas++;
    if (codigo !== '200') v.fallos.push(codigo + ' ' + r.stderr);
    v.peorMs = Math.max(v.peorMs, Number(segundos) * 1000);
    v.picoMB = Math.max(v.picoMB, memoriaResidente(s.proceso.pid));
    await pausa(200);
  }
  return v;
}

test('vecinos hostiles en la red', { timeout: 300000 }, async (t) => {
  const motivo = red.puedeCrear();
  if (motivo) return t.skip(motivo);
  const vecino = await red.crearTableta({ ipv4: 20, ipv6: 3 });
  const tableta = await red.crearTableta();
  t.after(async () => { await vecino.cerrar(); await tableta.cerrar(); });
  // El vecino no lee nada: con recepción mínima, cada respuesta se atasca enseguida en el PC.
  vecino.ejecutar('sysctl', ['-qw', 'net.ipv4.tcp_rmem=4096 4096 4096']);

  await t.test('1000 respuestas que nadie lee: la tableta entra en menos de 1 s, menos de 300 MB, y a los 10 s sin avance se cierran',
    async () => {
      const s = await arrancarServidor();
      const inu = lanzarInundacion(vecino, s.puerto, vecino.ipPC);
      try {
        const antes = socketsAbiertos(s.proceso.pid);
        const abiertas = await inu.orden({ abrir: 'lectores', desde: vecino.ipv4, porDireccion: 50, pedidos: 4, ruta: '/' });
        assert.strictEqual(abiertas.conectadas, 1000, JSON.stringify(abiertas));
        const inicio = Date.now();
        const v = await vigilar(s, tableta, 6000);
        assert.deepStrictEqual(v.fallos, []);
        assert.ok(v.peorMs < 1000, 'la tableta tardó ' + v.peorMs + ' ms');
        assert.ok(v.picoMB < 300, v.picoMB + ' MB');
        assert.ok(socketsAbiertos(s.proceso.pid) - antes >= 1000, 'el programa las sigue teniendo abiertas');
        await esperar(() => socketsAbiertos(s.proceso.pid) === antes, 10000, 'las respuestas paradas siguen abiertas');
        t.diagnostic('tableta: peor ' + v.peorMs.toFixed(0) + ' ms en ' + v.pedidas + ' peticiones; pico ' + v.picoMB.toFixed(1) +
          ' MB; cerradas a los ' + ((Date.now() - inicio) / 1000).toFixed(1) + ' s');
      } finally {
        await inu.cerrar();
        await s.cerrar();
      }
    });

  await t.test('a tope de descriptores las respuestas paradas dejan su sitio y la tableta entra', async () => {
    // 512 descriptores dejan 384 conexiones.
    const s = await arrancarServidor({ prefijo: ['prlimit', '--nofile=512:512', '--'] });
    const inu = lanzarInundacion(vecino, s.puerto, vecino.ipPC);
    try {
      const antes = socketsAbiertos(s.proceso.pid);
      const abiertas = await inu.orden({ abrir: 'lectores', desde: vecino.ipv4, porDireccion: 50, pedidos: 4, ruta: '/' });
      assert.strictEqual(abiertas.conectadas, 1000, JSON.stringify(abiertas));
      const v = await vigilar(s, tableta, 3000);
      assert.deepStrictEqual(v.fallos, []);
      assert.ok(v.peorMs < 1000, 'la tableta tardó ' + v.peorMs + ' ms');
      const abiertasAhora = socketsAbiertos(s.proceso.pid) - antes;
      assert.ok(abiertasAhora <= 384 && abiertasAhora > 300, abiertasAhora + ' abiertas');
      t.diagnostic('tableta: peor ' + v.peorMs.toFixed(0) + ' ms; ' + abiertasAhora + ' de 1000 abiertas');
    } finally {
      await inu.cerrar();
      await s.cerrar();
    }
  });

  await t.test('64 cuerpos de 2 MiB sin token: cada uno recibe el 401 antes de mandarlo y la memoria no pasa de 100 MB', async () => {
    const s = await arrancarServidor();
    const inu = lanzarInundacion(vecino, s.puerto, vecino.ipPC);
    try {
      let pico = 0;
      const reloj = setInterval(() => { pico = Math.max(pico, memoriaResidente(s.proceso.pid)); }, 20);
      const [esperan, seguidos] = await Promise.all([
        inu.orden({ abrir: 'cuerpos', desde: [vecino.ipv4[0]], porDireccion: 64, ruta: '/api/config', largo: 2 << 20, esperar: true }),
        inu.orden({ abrir: 'cuerpos', desde: [vecino.ipv4[1]], porDireccion: 64, ruta: '/api/config', largo: 2 << 20, esperar: false })
      ]);
      clearInterval(reloj);
      assert.deepStrictEqual(esperan, { estados: { 401: 64 }, antesDelCuerpo: 64, cuerpoEntero: 64 });
      // Quien manda el cuerpo sin esperar también recibe el 401, sin un RST que se lo tape.
      assert.deepStrictEqual(seguidos.estados, { 401: 64 });
      assert.ok(pico < 100, pico + ' MB');
      t.diagnostic('pico ' + pico.toFixed(1) + ' MB');
    } finally {
      await inu.cerrar();
      await s.cerrar();
    }
  });

  await t.test('64 conexiones por dirección (IPv6: por /64): la 65ª cierra la más ociosa de las suyas y nada más', async () => {
    const s = await arrancarServidor();
    const v4 = lanzarInundacion(vecino, s.puerto, vecino.ipPC);
    const v6 = lanzarInundacion(vecino, s.puerto, vecino.ip6PC, vecino.interfaz);
    try {
      const [a, b] = [vecino.ipv4[0], vecino.ipv4[1]];
      assert.strictEqual((await v4.orden({ abrir: 'ociosas', desde: [a], porDireccion: 64 })).conectadas, 64);
      assert.strictEqual((await v4.orden({ abrir: 'ociosas', desde: [b], porDireccion: 10 })).conectadas, 10);
      assert.strictEqual((await v6.orden({ abrir: 'ociosas', desde: vecino.ipv6.slice(0, 2), porDireccion: 32 })).conectadas, 64);
      assert.strictEqual((await v4.orden({ pedir: '/', desde: a })).estado, 200);
      assert.strictEqual((await v6.orden({ pedir: '/', desde: vecino.ipv6[2] })).estado, 200);
      await pausa(300);
      const [deA, deB] = await v4.orden({ contar: true });
      const [deV6] = await v6.orden({ contar: true });
      assert.deepStrictEqual([deA.cerradas, deB.cerradas, deV6.cerradas], [1, 0, 1]);
    } finally {
      await v4.cerrar();
      await v6.cerrar();
      await s.cerrar();
    }
  });
});
