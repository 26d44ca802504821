'use strict';
// Datos en vivo: valores enlazados, relojes con el reloj del navegador controlado, gráficas y clima.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, responder, cerca } = require('../lib/panel');

let servidor;
let nav;

const ESTADO = {
  cpu: 57, ram_pct: 25, ram_usada_gb: 3.96, ram_total_gb: 15.84, disco_pct: 18, disco_libre_gb: 390.6,
  disco_total_gb: 476, uptime_seg: 90061, red: 'Conectado', ip: '192.168.1.20', version: '0.12.2', ciudad: 'X'
};

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
  await cambiarConfig(servidor, (c) => {
    c.orientacion = '';
    c.acento = '';
    c.tema = 'zunel';
    c.widgets = [
      widget('est', 'estado', 0, 0, 8, 3, { opciones: { estilo: 'anillos' } }),
      widget('seg', 'medidor', 8, 0, 4, 4, { opciones: { estilo: 'segmentos', metrica: 'cpu' } }),
      widget('agu', 'medidor', 12, 0, 4, 4, { opciones: { estilo: 'aguja', metrica: 'cpu' } }),
      widget('dona', 'dona', 0, 3, 5, 4),
      widget('hc', 'hora_clima', 5, 4, 4, 7, { opciones: { formato24: false } }),
      widget('r24', 'reloj', 9, 4, 3, 3, { opciones: { formato24: true, estilo: 'analogico' } }),
      widget('gl', 'grafica', 12, 4, 4, 4, { opciones: { estilo: 'lineas' } }),
      widget('clima', 'clima', 0, 7, 5, 4, { opciones: { estilo_clima: 'horas', mostrar_humedad: true } }),
      widget('bar', 'medidor', 9, 7, 3, 4, { opciones: { estilo: 'barra', metrica: 'ram' } }),
      widget('grad', 'medidor', 12, 8, 4, 3, { opciones: { estilo: 'degradado', metrica: 'cpu' } })
    ];
  });
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

/* Panel con estado y clima fijos; `p.datos.estado` puede cambiarse después. `antes` prepara además el reloj. */
async function panelConDatos(estado, clima, antes) {
  const datos = { estado };
  const p = await abrirPanel(nav, servidor.url, {
    antes: async (pg) => {
      if (antes) await antes(pg);
      await responder(pg, '/api/estado', () => ({ cuerpo: datos.estado }));
      await responder(pg, '/api/clima', () => clima || { estado: 502, cuerpo: { error: 'sin_clima', mensaje: 'Sin conexión para el clima.' } });
    }
  });
  await p.waitForFunction(() => datosEstado !== null);
  p.datos = datos;
  return p;
}

let marcas = 0;
async function nuevoEstado(p, estado) {
  const marca = ++marcas;
  p.datos.estado = Object.assign({ marca }, estado);
  await p.evaluate((m) => { cargarEstado(); return m; }, marca);
  await p.waitForFunction((m) => datosEstado && datosEstado.marca === m, marca);
}

describe('valores enlazados del estado', () => {
  it('anillos, segmentos, aguja, barras, textos y subtítulos siguen la respuesta', async () => {
    const p = await panelConDatos(ESTADO);
    const r = await p.evaluate(() => {
      const q = (s) => document.querySelector(s);
      // El relleno mide toda la pista y se desliza: 25 % es translateX(-75%).
      const lleno = (el) => (100 + parseFloat(/translateX\((-?[\d.]+)%\)/.exec(el.style.transform)[1])) + '%';
      const lit = Array.from(document.querySelectorAll('[data-id="seg"] [data-seg="cpu"]'))
        .filter((l) => l.style.stroke !== 'rgba(140, 150, 170, 0.3)').length;
      return {
        anilloCPU: parseFloat(q('[data-id="est"] [data-anillo="cpu"]').style.strokeDashoffset),
        anilloRAM: parseFloat(q('[data-id="est"] [data-anillo="ram"]').style.strokeDashoffset),
        encendidos: lit,
        colorEncendido: q('[data-seg="cpu"][data-seg-i="0"]').style.stroke,
        aguja: q('[data-aguja-medidor="cpu"]').getAttribute('transform'),
        valorCPU: q('[data-id="est"] [data-valor="cpu"]').textContent,
        barraRAM: lleno(q('[data-id="bar"] [data-barra="ram"]')),
        subRAM: q('[data-id="est"] [data-sub="ram"]').textContent,
        subDisco: q('[data-id="est"] [data-sub="disco"]').textContent,
        wifi: q('[data-id="est"] [data-valor="wifi"]').textContent,
        subWifi: q('[data-id="est"] [data-sub="wifi"]').textContent,
        barraWifi: lleno(q('[data-id="est"] [data-barra="wifi"]')),
        pill: [q('#conexion').className, q('#conexion-texto').textContent],
        uptime: q('[data-uptime]').textContent
      };
    });
    cerca(r.anilloCPU, 264 - 264 * 0.57, 0.01, 'anillo cpu');
    cerca(r.anilloRAM, 198, 0.01, 'anillo ram');
    assert.equal(r.encendidos, 16, '57 % enciende 16 de 28');
    assert.equal(r.colorEncendido, 'rgb(247, 203, 1)');
    assert.equal(r.aguja, `rotate(${-90 + 180 * 57 / 100} 100 108)`);
    assert.equal(r.valorCPU, '57 %');
    assert.equal(r.barraRAM, '25%');
    assert.equal(r.subRAM, '4.0 de 15.8 GB');
    assert.equal(r.subDisco, '391 GB libres');
    assert.equal(r.wifi, 'Conectado');
    assert.equal(r.subWifi, '192.168.1.20');
    assert.equal(r.barraWifi, '92%');
    assert.deepEqual(r.pill, ['pill ok', 'PC conectado']);
    assert.equal(r.uptime, 'PC encendido hace 1 día 1 h 1 min');
    await p.close();
  });

  // La fecha sale del reloj de la tableta: con el reloj real la prueba dependía del día (una fecha larga baja a
  // dos líneas y cuesta zoom). Se fija una fecha corta y la más larga del año.
  for (const [dia, fecha, zoomMin] of [['2025-03-09T10:00:00Z', 'corta', 0.8], ['2025-09-24T10:00:00Z', 'en dos líneas', 0.72]]) {
    it(`la esfera analógica toma el alto que dejan la hora y la fecha ${fecha}, y el widget apenas encoge`, async () => {
      const p = await panelConDatos(ESTADO, null, (pg) => pg.clock.setFixedTime(new Date(dia)));
      const r = await p.evaluate(() => {
        const w = document.querySelector('#rejilla > .widget[data-id="r24"]');
        return {
          zoom: parseFloat(w.style.zoom) || 1, dial: w.querySelector('.dial').getBoundingClientRect().height,
          fecha: w.querySelector('[data-fecha]').textContent, corte: [w.scrollHeight - w.clientHeight, w.scrollWidth - w.clientWidth]
        };
      });
      // Con una esfera fija de 230 px este widget de 3 x 3 bajaba a menos de 0,7.
      assert.ok(r.zoom >= zoomMin, JSON.stringify(r));
      assert.ok(r.dial >= 45 && r.dial <= 230, JSON.stringify(r));
      assert.ok(r.corte[0] <= 2 && r.corte[1] <= 2, 'nada cortado: ' + JSON.stringify(r));
      await p.close();
    });
  }

  it('el anillo en degradado va de abajo a la izquierda a arriba a la derecha', async () => {
    const p = await panelConDatos(ESTADO);
    const ext = await p.evaluate(() => {
      const w = document.querySelector('#rejilla > .widget[data-id="grad"]');
      const arco = w.querySelector('.anillo-valor');
      const g = w.querySelector('linearGradient');
      // Los extremos del degradado en la pantalla, con el giro del arco aplicado.
      const m = arco.getScreenCTM();
      const punto = (x, y) => { const q = arco.ownerSVGElement.createSVGPoint(); q.x = x; q.y = y; const t = q.matrixTransform(m); return { x: t.x, y: t.y }; };
      return { desde: punto(g.x1.baseVal.value, g.y1.baseVal.value), hasta: punto(g.x2.baseVal.value, g.y2.baseVal.value),
        primero: g.querySelector('stop').getAttribute('stop-color') };
    });
    assert.equal(ext.primero, '#22c8f5');
    assert.ok(ext.desde.x < ext.hasta.x && ext.desde.y > ext.hasta.y, JSON.stringify(ext));
    await p.close();
  });

  it('la dona reparte los 289 del círculo en proporción, con 3 de hueco tras cada arco', async () => {
    const casos = [
      [{ cpu: 100, ram_pct: 0, disco_pct: 0 }, [['286 289', '0'], ['0 289', '-289'], ['0 289', '-289']]],
      [{ cpu: 50, ram_pct: 25, disco_pct: 25 }, [['141.5 289', '0'], ['69.25 289', '-144.5'], ['69.25 289', '-216.75']]],
      [{ cpu: 0 }, [['0 289', '0'], ['0 289', '0'], ['0 289', '0']]]
    ];
    const p = await panelConDatos(ESTADO);
    for (const [estado, esperado] of casos) {
      await nuevoEstado(p, estado);
      const arcos = await p.evaluate(() => ['cpu', 'ram', 'disco'].map((m) => {
        const a = document.querySelector(`[data-dona="${m}"]`);
        return [a.getAttribute('stroke-dasharray'), a.getAttribute('stroke-dashoffset')];
      }));
      assert.deepEqual(arcos, esperado, JSON.stringify(estado));
    }
    await p.close();
  });

  it('sin memoria ni disco muestra 0 % y los subtítulos simples; la frase del encendido por casos', async () => {
    const p = await panelConDatos({ cpu: 3, red: 'Sin red', uptime_seg: 59 });
    const r = await p.evaluate(() => ({
      ram: document.querySelector('[data-id="est"] [data-valor="ram"]').textContent,
      subRam: document.querySelector('[data-id="est"] [data-sub="ram"]').textContent,
      subDisco: document.querySelector('[data-id="est"] [data-sub="disco"]').textContent,
      anilloDisco: document.querySelector('[data-anillo="disco"]').style.strokeDashoffset,
      subWifi: document.querySelector('[data-id="est"] [data-sub="wifi"]').textContent,
      barraWifi: document.querySelector('[data-id="est"] [data-barra="wifi"]').style.transform,
      uptime: document.querySelector('[data-uptime]').textContent,
      frases: [0, 59, 60, 3600, 86400, 90061, 2 * 86400 + 7200 + 600, undefined].map((s) => formatoUptime(s))
    }));
    assert.equal(r.ram, '0 %');
    assert.equal(r.subRam, 'Memoria');
    assert.equal(r.subDisco, 'Almacenamiento');
    assert.equal(r.anilloDisco, '264');
    assert.equal(r.subWifi, 'Red local');
    assert.equal(r.barraWifi, 'translateX(-92%)', '8 % de señal');
    assert.equal(r.uptime, 'PC encendido hace 0 min');
    assert.deepEqual(r.frases, [
      '', 'PC encendido hace 0 min', 'PC encendido hace 1 min', 'PC encendido hace 1 h 0 min',
      'PC encendido hace 1 día 0 min', 'PC encendido hace 1 día 1 h 1 min', 'PC encendido hace 2 días 2 h 10 min', ''
    ]);
    await p.close();
  });

  it('cuando una respuesta alarga los valores, los widgets se vuelven a ajustar y nada queda cortado', async () => {
    const desbordes = (p) => p.evaluate(() => Array.from(document.querySelectorAll('#rejilla > .widget'))
      .filter((el) => el.style.zoom !== '0.32' && (el.scrollWidth - el.clientWidth > 2 || el.scrollHeight - el.clientHeight > 2))
      .map((el) => el.getAttribute('data-id')));
    const p = await panelConDatos({ cpu: 1, ram_pct: 1, disco_pct: 1, red: 'Sin red' });
    assert.deepEqual(await desbordes(p), []);
    await nuevoEstado(p, Object.assign({}, ESTADO, { cpu: 100, ram_pct: 100, red: 'Conectado con un nombre de red muy largo' }));
    assert.deepEqual(await desbordes(p), []);
    await p.close();
  });

  it('un fallo del estado deja los valores y pone la píldora en "Sin conexión"', async () => {
    const p = await panelConDatos(ESTADO);
    await p.unroute('**/api/estado');
    await responder(p, '/api/estado', 'abortar');
    await p.evaluate(() => new Promise((res) => {
      cargarEstado();
      (function esperar() { if (!document.getElementById('conexion').classList.contains('ok')) res(); else setTimeout(esperar, 10); })();
    }));
    assert.equal(await p.textContent('#conexion-texto'), 'Sin conexión');
    assert.equal(await p.textContent('[data-id="est"] [data-valor="cpu"]'), '57 %');
    await p.close();
  });
});

describe('estado del servidor real', () => {
  it('la píldora pasa a "PC conectado" y los valores llevan su porcentaje', async () => {
    const p = await abrirPanel(nav, servidor.url);
    await p.waitForFunction(() => document.getElementById('conexion').classList.contains('ok'));
    const r = await p.evaluate(() => ({
      texto: document.getElementById('conexion-texto').textContent,
      cpu: document.querySelector('[data-id="est"] [data-valor="cpu"]').textContent,
      red: document.querySelector('[data-id="est"] [data-valor="wifi"]').textContent,
      muestras: historialCPU.length
    }));
    assert.equal(r.texto, 'PC conectado');
    assert.match(r.cpu, /^\d+ %$/);
    assert.match(r.red, /^(Conectado|Sin red)$/);
    assert.ok(r.muestras >= 1);
    await p.close();
  });
});

describe('relojes con el reloj del navegador fijado', () => {
  const casos = [
    ['2025-03-09T00:05:07Z', '00:05', '12:05 ', 'a. m.', 'domingo 9 de marzo'],
    ['2025-03-10T12:00:00Z', '12:00', '12:00 ', 'p. m.', 'lunes 10 de marzo'],
    ['2025-12-31T23:59:00Z', '23:59', '11:59 ', 'p. m.', 'miércoles 31 de diciembre'],
    ['2025-07-05T09:30:15Z', '09:30', '9:30 ', 'a. m.', 'sábado 5 de julio']
  ];
  for (const [hora, t24, t12, sufijo, fecha] of casos) {
    it(`a las ${hora.slice(11, 16)} los relojes de 24 y 12 horas, la fecha y las agujas`, async () => {
      const p = await panelConDatos(ESTADO, null, (pg) => pg.clock.setFixedTime(new Date(hora)));
      const r = await p.evaluate(() => {
        const doce = document.querySelector('[data-id="hc"] [data-reloj="12"]');
        return {
          t24: document.querySelector('[data-id="r24"] [data-reloj="24"]').textContent,
          t12: doce.firstChild.nodeValue,
          sufijo: doce.querySelector('small').textContent,
          fecha: document.querySelector('[data-id="hc"] [data-fecha]').textContent,
          h: document.querySelector('[data-aguja-h]').getAttribute('transform'),
          m: document.querySelector('[data-aguja-m]').getAttribute('transform'),
          s: document.querySelector('[data-aguja-s]').getAttribute('transform')
        };
      });
      const d = new Date(hora);
      const [hh, mm, ss] = [d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds()];
      assert.equal(r.t24, t24);
      assert.equal(r.t12, t12);
      assert.equal(r.sufijo, sufijo);
      assert.equal(r.fecha, fecha);
      assert.equal(r.h, `rotate(${(hh % 12) * 30 + mm * 0.5 + ss / 120} 50 50)`);
      assert.equal(r.m, `rotate(${mm * 6 + ss * 0.1} 50 50)`);
      assert.equal(r.s, `rotate(${ss * 6} 50 50)`);
      await p.close();
    });
  }

  it('los relojes de ciudad, la fecha corta y el paso de los segundos', async () => {
    const p = await panelConDatos(ESTADO, null, (pg) => pg.clock.install({ time: new Date('2025-03-09T00:30:00Z') }));
    await p.evaluate(() => {
      const c = document.createElement('div');
      c.id = 'ciudades';
      c.innerHTML = '<span data-reloj-ciudad="-1"></span><span data-reloj-ciudad="14"></span><span data-reloj-ciudad="6"></span>' +
        '<span data-reloj-ciudad="x"></span><span data-fecha-corta></span>';
      document.getElementById('rejilla').appendChild(c);
    });
    await p.clock.runFor(1000);
    const leer = () => p.evaluate(() => Array.from(document.querySelectorAll('#ciudades span')).map((e) => e.textContent));
    assert.deepEqual(await leer(), ['23:30', '14:30', '06:30', '00:30', '9-3-2025']);
    await p.clock.setFixedTime(new Date('2025-03-09T12:10:00Z'));
    await p.clock.runFor(1000);
    assert.deepEqual(await leer(), ['11:10', '02:10', '18:10', '12:10', '9-3-2025']);
    await p.close();
  });
});

describe('gráficas', () => {
  /* Columnas del lienzo con tinta que no es de las líneas de guía. */
  function tinta(p, estilo, muestras) {
    return p.evaluate(([estilo, muestras]) => {
      const cv = document.querySelector('[data-id="gl"] canvas');
      cv.setAttribute('data-estilo-grafica', estilo);
      historialCPU = muestras.slice();
      historialRAM = muestras.map((v) => v / 2);
      dibujarGraficas();
      const ctx = cv.getContext('2d');
      const { width, height } = cv;
      const img = ctx.getImageData(0, 0, width, height).data;
      const guia = [1, 2, 3].map((g) => Math.round(height * g / 4));
      const columnas = [];
      for (let x = 0; x < width; x++) {
        let hay = false;
        for (let y = 0; y < height && !hay; y++) {
          if (guia.some((g) => Math.abs(g - y) <= 2)) continue;
          if (img[(y * width + x) * 4 + 3] > 0) hay = true;
        }
        columnas.push(hay);
      }
      const p = cv.parentNode;
      return { columnas, ancho: width, alto: height, W: p.clientWidth - 40, H: Math.max(60, p.clientHeight - 96), altoCss: cv.style.height };
    }, [estilo, muestras]);
  }
  const ultimaConTinta = (c) => c.lastIndexOf(true) / c.length;

  it('dibuja a doble resolución; con 30 muestras "lineas" ocupa la mitad izquierda', async () => {
    const p = await panelConDatos(ESTADO);
    const r = await tinta(p, 'lineas', new Array(30).fill(80));
    assert.equal(r.ancho, Math.round(r.W * 2));
    assert.equal(r.alto, Math.round(r.H * 2));
    assert.equal(r.altoCss, r.H + 'px');
    const fin = ultimaConTinta(r.columnas);
    assert.ok(fin > 0.45 && fin < 0.52, 'termina en ' + fin);
    const lleno = await tinta(p, 'lineas', new Array(60).fill(80));
    assert.ok(ultimaConTinta(lleno.columnas) > 0.97);
    await p.close();
  });

  it('cada estilo dibuja lo suyo', async () => {
    const p = await panelConDatos(ESTADO);
    const casos = [
      ['ondas', new Array(30).fill(60), (c) => ultimaConTinta(c) > 0.45 && ultimaConTinta(c) < 0.55],
      ['barras', new Array(30).fill(60), (c) => ultimaConTinta(c) > 0.45 && ultimaConTinta(c) < 0.52],
      // barras_finas siempre pinta sus 72 barras, también sin muestras.
      ['barras_finas', [], (c) => ultimaConTinta(c) > 0.97],
      ['otro', new Array(30).fill(60), (c) => ultimaConTinta(c) > 0.45 && ultimaConTinta(c) < 0.52],
      ['lineas', [50], (c) => c.every((x) => !x)]
    ];
    for (const [estilo, muestras, bien] of casos) {
      const r = await tinta(p, estilo, muestras);
      assert.ok(bien(r.columnas), estilo + ' termina en ' + ultimaConTinta(r.columnas));
    }
    await p.close();
  });

  it('cada respuesta de estado añade una muestra y el historial se queda en 60', async () => {
    const p = await panelConDatos(ESTADO, null, (pg) => pg.clock.install());
    // Con el reloj parado no hay sondeos periódicos que metan muestras de más.
    await p.clock.pauseAt(Date.now() + 60000);
    for (let i = 0; i < 64; i++) await nuevoEstado(p, Object.assign({}, ESTADO, { cpu: i, ram_pct: 100 - i }));
    const r = await p.evaluate(() => [historialCPU.slice(), historialRAM.length, historialRAM[59]]);
    assert.deepEqual(r, [Array.from({ length: 60 }, (_, i) => i + 4), 60, 37]);
    await p.close();
  });
});

describe('clima', () => {
  const CLIMA = {
    ciudad: 'San Antonio de Prado', temp: 21.4, humedad: 68.2, viento: 9.6, descripcion: 'Lluvia', codigo: 61,
    max: 25.2, min: 13.6, lluvia: 0,
    horas: [{ hora: '2 p. m.', temp: 22.4, codigo: 2 }, { hora: '<b>3</b>', temp: 23, codigo: 96 }, { hora: '4 p. m.', codigo: 3 }]
  };

  it('rellena icono, temperatura, ciudad, descripción con lluvia 0, mín./máx., humedad y la tira de horas', async () => {
    const p = await panelConDatos(ESTADO, { cuerpo: CLIMA });
    await p.waitForFunction(() => datosClima !== null);
    const r = await p.evaluate(() => {
      const q = (s) => document.querySelector('[data-id="clima"] ' + s);
      return {
        icono: q('[data-clima-icono]').textContent,
        temp: q('[data-clima-temp]').textContent,
        ciudad: q('[data-clima-ciudad]').textContent,
        desc: q('[data-clima-desc]').textContent,
        minmax: q('[data-clima-minmax]').textContent,
        humedad: q('[data-clima-humedad]').textContent,
        horas: Array.from(q('[data-clima-horas]').children).map((h) => h.textContent),
        negritas: q('[data-clima-horas]').querySelectorAll('b').length,
        descHoraClima: document.querySelector('[data-id="hc"] [data-clima-desc]').textContent
      };
    });
    assert.deepEqual(r, {
      icono: '🌧️', temp: '21 °C', ciudad: 'San Antonio de Prado', desc: 'Lluvia  •  Lluvia 0 %',
      minmax: 'Mín. 14 °C    Máx. 25 °C', humedad: 'Humedad 68 %  •  Viento 10 km/h',
      horas: ['2 p. m.⛅22°', '<b>3</b>⛈️23°', '4 p. m.☁️0°'], negritas: 0, descHoraClima: 'Lluvia  •  Lluvia 0 %'
    });
    await p.close();
  });

  it('los glifos de cada código', async () => {
    const p = await panelConDatos(ESTADO);
    const codigos = [0, 1, 2, 3, 45, 48, 51, 61, 71, 77, 78, 95, 96, 99, -1, null];
    const glifos = await p.evaluate((cs) => cs.map((c) => iconoClima(c === null ? undefined : c)), codigos);
    assert.deepEqual(glifos, ['☀️', '⛅', '⛅', '☁️', '🌫️', '🌫️', '🌧️', '🌧️', '🌨️', '🌨️', '🌧️', '⛈️', '⛈️', '⛈️', '⛅', '🌧️']);
    await p.close();
  });

  it('con el clima caído en el servidor real se lee "Clima no disponible" y lo demás se queda', async (t) => {
    const prueba = await servidor.pedir('GET', '/api/clima');
    if (prueba.estado === 200 && /text\/html/.test(prueba.cabeceras['content-type'] || '')) {
      t.skip('el servidor aún no tiene /api/clima');
      return;
    }
    const p = await abrirPanel(nav, servidor.url, { antes: (pg) => responder(pg, '/api/estado', { cuerpo: ESTADO }) });
    // El servidor contesta dentro de sus 8 s; el margen es para una máquina cargada.
    await p.waitForFunction(() => document.querySelector('[data-id="clima"] [data-clima-desc]').textContent === 'Clima no disponible',
      null, { timeout: 30000 });
    assert.equal(await p.textContent('[data-id="clima"] [data-clima-temp]'), '-- °C');
    assert.equal(await p.textContent('[data-id="clima"] [data-clima-icono]'), '☁️');
    await p.close();
  });
});
