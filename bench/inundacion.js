'use strict';
// Vecinos hostiles a tamaño real contra el programa de Linux: 10.000 respuestas que nadie lee (50 por dirección desde 200
// direcciones de una tableta), luego 450 cuerpos de 2 MiB sin token, mientras otra tableta pide la página del panel cada
// 200 ms. Cifras: el peor tiempo de esa tableta, la memoria residente (pico y 60 s después) y las conexiones abiertas.
// Uso (root, compila antes): node bench/inundacion.js [conexiones=10000] [cuerpos=450] [descriptores]
const { arrancarServidor, memoriaResidente, socketsAbiertos } = require('../tests/lib/servidor');
const red = require('../tests/lib/red');
const { lanzarInundacion } = require('../tests/lib/inundacion');
const { pausa } = require('../tests/lib/esperar');

const CONEXIONES = Number(process.argv[2] || 10000);
const CUERPOS = Number(process.argv[3] || 450);
const DESCRIPTORES = process.argv[4];
const POR_DIRECCION = 50;

function tiempoTableta(tableta, url) {
  const r = tableta.ejecutar('curl', ['-s', '-o', '/dev/null', '-m', '5', '-w', '%{http_code} %{time_total}', url]);
  const [codigo, segundos] = r.stdout.split(' ');
  return { ok: codigo === '200', ms: Number(segundos) * 1000 };
}

/* Mientras `hecho` no se cumpla: la tableta pide, y se anota el peor tiempo, los fallos y el pico de memoria y conexiones. */
async function vigilar(s, tableta, url, hecho) {
  const v = { peorMs: 0, fallos: 0, pedidas: 0, picoMB: 0, picoConexiones: 0 };
  let listo = false;
  hecho.then(() => { listo = true; });
  while (!listo) {
    const t = tiempoTableta(tableta, url);
    v.pedidas++;
    if (!t.ok) v.fallos++;
    v.peorMs = Math.max(v.peorMs, t.ms);
    v.picoMB = Math.max(v.picoMB, memoriaResidente(s.proceso.pid));
    v.picoConexiones = Math.max(v.picoConexiones, socketsAbiertos(s.proceso.pid) - 1);
    await pausa(200);
  }
  return v;
}

function linea(que, v) {
  console.log(que + ': tableta ' + (v.pedidas - v.fallos) + '/' + v.pedidas + ' servidas, la peor en ' + v.peorMs.toFixed(0) +
    ' ms; pico ' + v.picoMB.toFixed(1) + ' MB y ' + v.picoConexiones + ' conexiones');
}

(async () => {
  const motivo = red.puedeCrear();
  if (motivo) { console.log(motivo); process.exit(1); }
  const direcciones = Math.ceil(CONEXIONES / POR_DIRECCION);
  const vecino = await red.crearTableta({ ipv4: Math.min(250, direcciones) });
  const tableta = await red.crearTableta();
  vecino.ejecutar('sysctl', ['-qw', 'net.ipv4.tcp_rmem=4096 4096 4096']);
  const s = await arrancarServidor(DESCRIPTORES ? { prefijo: ['prlimit', '--nofile=' + DESCRIPTORES + ':' + DESCRIPTORES, '--'] } : {});
  const url = 'http://' + tableta.ipPC + ':' + s.puerto + '/';
  const inu = lanzarInundacion(vecino, s.puerto, vecino.ipPC);
  try {
    tiempoTableta(tableta, url);
    console.log('en reposo: ' + memoriaResidente(s.proceso.pid).toFixed(1) + ' MB');

    const porDireccion = Math.ceil(CONEXIONES / vecino.ipv4.length);
    const inicio = Date.now();
    const lectores = inu.orden({ abrir: 'lectores', desde: vecino.ipv4, porDireccion, pedidos: 4, ruta: '/' });
    // Se vigila desde que empiezan a llegar hasta que el programa las cierra por no avanzar.
    const cerradas = lectores.then(async () => {
      await pausa(2000);
      while (socketsAbiertos(s.proceso.pid) > 5) await pausa(200);
    });
    const v = await vigilar(s, tableta, url, cerradas);
    const abiertas = await lectores;
    linea(abiertas.conectadas + ' respuestas que nadie lee', v);
    console.log('  cerradas todas a los ' + ((Date.now() - inicio) / 1000).toFixed(1) + ' s de empezar la inundación');

    const cuerpos = inu.orden({
      abrir: 'cuerpos', desde: vecino.ipv4.slice(0, Math.ceil(CUERPOS / POR_DIRECCION)), porDireccion: Math.min(POR_DIRECCION, CUERPOS),
      ruta: '/api/config', largo: 2 << 20, esperar: false
    });
    const vc = await vigilar(s, tableta, url, cuerpos);
    const rc = await cuerpos;
    linea(Object.values(rc.estados).reduce((a, b) => a + b, 0) + ' cuerpos de 2 MiB sin token ' + JSON.stringify(rc.estados), vc);

    await inu.cerrar();
    const fin = Date.now();
    let bajo64 = null;
    while (Date.now() - fin < 60000) {
      const mb = memoriaResidente(s.proceso.pid);
      if (bajo64 === null && mb < 64) bajo64 = (Date.now() - fin) / 1000;
      await pausa(500);
    }
    console.log('60 s después: ' + memoriaResidente(s.proceso.pid).toFixed(1) + ' MB' +
      (bajo64 === null ? '' : ' (por debajo de 64 MB a los ' + bajo64.toFixed(1) + ' s)'));
  } finally {
    await inu.cerrar();
    await s.cerrar();
    await vecino.cerrar();
    await tableta.cerrar();
  }
})();
