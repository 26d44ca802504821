'use strict';
// Escenas en Chromium: cajas y su numeración, disposición guardada, cajas añadidas, vertical, teléfono, vista de escena y controles.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { esperar } = require('../lib/esperar');
const { widget, cambiarConfig, abrirPanel, responder, cerca, urlVistaEscena, cajasEscena } = require('../lib/panel');

let servidor;
let nav;
let carpeta;

before(async () => {
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-escenas-'));
  servidor = await arrancarServidor();
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

function escena(estilo, opciones, extra) {
  return widget('esc', 'escena', 0, 0, 16, 11, Object.assign({ forma: 'sin_fondo', opciones: Object.assign({ estilo }, opciones || {}) }, extra || {}));
}

async function vista(parametros, op) {
  const o = op || {};
  return abrirPanel(nav, urlVistaEscena(servidor.url, parametros), { ancho: o.ancho, alto: o.alto, antes: o.antes });
}

/* Número de cajas de cada escena y una caja que delata si el orden cambió: son formato guardado. */
const ESCENAS = [
  ['gaming', 12, 4, '[data-clima-temp]'],
  ['hud', 14, 6, '[data-aguja-medidor="cpu"]'],
  ['claro', 9, 3, '[data-valor="ram"]'],
  ['azul', 10, 9, 'canvas[data-estilo-grafica="ondas"]'],
  ['verde', 9, 5, '[data-sub="wifi"]'],
  ['violeta', 11, 10, '[data-clima-temp]'],
  ['naranja', 12, 11, '[data-anillo="disco"]'],
  ['casa', 21, 8, '[data-rapida="explorador"]'],
  ['cristal', 4, 1, '.cal-rejilla']
];

describe('las nueve escenas', () => {
  it('cada escena tiene sus cajas en su orden, numeradas desde 0, con la piel que le toca', async () => {
    const pieles = { gaming: 'gaming', hud: 'hud', claro: 'claro', azul: 'azul', verde: 'didoraziz', violeta: 'violeta', naranja: 'naranja', casa: 'colores', cristal: 'cristal' };
    const p = await nav.pagina(1024, 768);
    for (const [estilo, n, i, selector] of ESCENAS.concat([['desconocida', 12, 4, '[data-clima-temp]']])) {
      await p.goto(urlVistaEscena(servidor.url, { estilo }));
      await p.waitForFunction(() => document.querySelector('#rejilla .escena'));
      const r = await p.evaluate(([i, selector]) => {
        const esc = document.querySelector('#rejilla .escena');
        return {
          escena: esc.getAttribute('data-escena'),
          numeros: Array.from(esc.children).map((c) => c.getAttribute('data-caja')),
          marca: !!esc.children[i].querySelector(selector),
          tema: document.body.getAttribute('data-tema')
        };
      }, [i, selector]);
      assert.equal(r.numeros.length, n, estilo);
      assert.deepEqual(r.numeros, Array.from({ length: n }, (_, k) => String(k)), estilo);
      assert.ok(r.marca, estilo + ': la caja ' + i + ' no tiene ' + selector);
      assert.equal(r.escena, estilo === 'desconocida' ? 'gaming' : estilo);
      assert.equal(r.tema, pieles[estilo] || 'zunel', estilo);
    }
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('en el panel un widget de escena dibuja su escena sin marcas del editor, y un estilo desconocido da "gaming"', async () => {
    await cambiarConfig(servidor, (c) => { c.orientacion = ''; c.tema = 'hud'; c.widgets = [escena('hud'), escena('nada', {}, { id: 'otra', x: 0, y: 0, w: 2, h: 2 })]; });
    const p = await abrirPanel(nav, servidor.url);
    const r = await p.evaluate(() => Array.from(document.querySelectorAll('#rejilla .escena')).map((e) =>
      [e.getAttribute('data-escena'), e.children.length, e.querySelectorAll('.caja-eliminar, .caja-tirador').length]));
    assert.deepEqual(r, [['hud', 14, 0], ['gaming', 12, 0]]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('"verde" pone su cuarta tarjeta de cifras al 79,7 % del ancho de la escena', async () => {
    const p = await vista({ estilo: 'verde' });
    const c = (await cajasEscena(p))[5];
    assert.equal(c.estilo[0], '79.7%');
    cerca(c.rect[0], 79.7, 0.1, 'izquierda');
    await p.close();
  });
});

describe('disposición guardada', () => {
  it('en horizontal cada caja toma su geometría de "cajas"; un número que no existe o una entrada a medias no cambian nada', async () => {
    const p = await vista({ estilo: 'gaming', cajas: { 0: { l: 10, t: 20, w: 30, h: 15 }, 1: { l: 5, t: 5 }, 2: { l: '1', t: 1, w: 1, h: 1 }, 40: { l: 1, t: 1, w: 1, h: 1 } } });
    const c = await cajasEscena(p);
    assert.deepEqual(c[0].estilo, ['10%', '20%', '30%', '15%']);
    [10, 20, 30, 15].forEach((v, k) => cerca(c[0].rect[k], v, 0.3, 'caja 0 [' + k + ']'));
    assert.deepEqual(c[1].estilo, ['1%', '20.5%', '27.5%', '17%']);
    assert.deepEqual(c[2].estilo, ['1%', '39%', '27.5%', '17%']);
    assert.equal(c.length, 12);
    await p.close();
  });

  it('en vertical toda caja se refleja sobre la diagonal: la guardada 1, 2, 27,5, 17 va a 2, 1, 17, 27,5', async () => {
    const p = await vista({ estilo: 'gaming', orientacion: 'vertical', cajas: { 0: { l: 1, t: 2, w: 27.5, h: 17 } } }, { ancho: 768, alto: 1024 });
    const c = await cajasEscena(p);
    assert.deepEqual(c[0].estilo, ['2%', '1%', '17%', '27.5%']);
    [2, 1, 17, 27.5].forEach((v, k) => cerca(c[0].rect[k], v, 0.3, 'caja 0 [' + k + ']'));
    // Sin geometría guardada se traspone la que la escena le da.
    [20.5, 1, 17, 27.5].forEach((v, k) => cerca(c[1].rect[k], v, 0.3, 'caja 1 [' + k + ']'));
    [8, 70.5, 23, 28.5].forEach((v, k) => cerca(c[7].rect[k], v, 0.3, 'caja 7 [' + k + ']'));
    // El título anclado a la derecha queda anclado por la izquierda, sin margen.
    const titulo = await p.evaluate(() => { const s = document.querySelector('[data-caja="6"]').style; return [s.right, s.marginLeft]; });
    assert.deepEqual(titulo, ['auto', '0px']);
    await p.close();
  });

  it('el panel en una tableta vertical también refleja la escena', async () => {
    await cambiarConfig(servidor, (c) => { c.orientacion = ''; c.tema = 'gaming'; c.widgets = [escena('gaming', { cajas: { 0: { l: 1, t: 2, w: 27.5, h: 17 } } })]; });
    const p = await abrirPanel(nav, servidor.url, { ancho: 768, alto: 1024 });
    const c = await cajasEscena(p);
    assert.deepEqual(c[0].estilo, ['2%', '1%', '17%', '27.5%']);
    [20.5, 1, 17, 27.5].forEach((v, k) => cerca(c[1].rect[k], v, 0.3, 'caja 1 [' + k + ']'));
    await p.close();
  });
});

describe('cajas quitadas y añadidas', () => {
  const EXTRAS = [
    { id: 'extra-7', tipo: 'texto', nombre: 'Nota', visible: true, l: 0, t: 5, w: 10, h: 10, opciones: { texto: 'hola' } },
    { id: 'extra-8', tipo: 'reloj', nombre: 'Hora' },
    { id: 'extra-9', tipo: 'texto', nombre: 'Quitada', visible: false, l: 50, t: 50, w: 10, h: 10 }
  ];

  it('en la vista de escena: la quitada sigue numerada y oculta, las añadidas van detrás y la añadida quitada está pero no se ve', async () => {
    const p = await vista({ estilo: 'gaming', ocultas: [4, 99, '5'], extras: EXTRAS });
    const c = await cajasEscena(p);
    assert.equal(c.length, 15);
    assert.equal(c[4].visible, false);
    assert.ok(await p.evaluate(() => !!document.querySelector('[data-caja="4"] [data-clima-temp]')), 'la caja 4 sigue siendo la del clima');
    assert.equal(c[5].visible, true, 'un "5" en texto no es un número de caja');
    assert.deepEqual(c.slice(12).map((x) => [x.caja, x.extra, x.visible]), [['12', 'extra-7', true], ['13', 'extra-8', true], ['14', 'extra-9', false]]);
    assert.deepEqual(c[12].estilo, ['0%', '5%', '10%', '10%']);
    cerca(c[12].rect[0], 0, 0.1, 'una caja en el borde izquierdo se queda en él');
    assert.deepEqual(c[13].estilo, ['38%', '38%', '24%', '24%']);
    const clases = await p.evaluate(() => document.querySelector('[data-caja="13"]').className);
    assert.equal(clases, 'esc-extra esc-extra-gaming esc-octogono caja-editable');
    await p.close();
  });

  it('en el panel la añadida quitada no se construye y la caja quitada de la escena se oculta igual', async () => {
    await cambiarConfig(servidor, (c) => { c.orientacion = ''; c.widgets = [escena('gaming', { ocultas: [4], extras: EXTRAS })]; });
    const p = await abrirPanel(nav, servidor.url);
    const c = await cajasEscena(p);
    assert.deepEqual(c.map((x) => x.extra).filter(Boolean), ['extra-7', 'extra-8']);
    assert.equal(c.length, 14);
    assert.equal(c[4].visible, false);
    assert.ok(c[12].texto.includes('hola'));
    await p.close();
  });

  it('cada caja se ajusta por su cuenta: la que no cabe encoge y las demás quedan como estaban', async () => {
    const zooms = (p) => p.evaluate(() => ({
      larga: document.querySelector('[data-extra="larga"]') && parseFloat(document.querySelector('[data-extra="larga"]').style.zoom),
      desborde: document.querySelector('[data-extra="larga"]') && document.querySelector('[data-extra="larga"]').scrollHeight - document.querySelector('[data-extra="larga"]').clientHeight,
      widget: document.querySelector('#rejilla > .widget').style.zoom,
      otras: Array.from(document.querySelectorAll('.escena > :not([data-extra])')).map((c) => c.style.zoom)
    }));
    let p = await vista({ estilo: 'cristal' });
    const sin = await zooms(p);
    await p.close();
    const largo = { id: 'larga', tipo: 'texto', nombre: 'Larga', l: 80, t: 85, w: 9, h: 8, opciones: { texto: 'línea\n'.repeat(12) } };
    p = await vista({ estilo: 'cristal', extras: [largo] });
    const r = await zooms(p);
    assert.ok(r.larga < 1 && r.larga >= 0.32, 'zoom ' + r.larga);
    assert.ok(r.desborde <= 2 || r.larga <= 0.321, 'desborde ' + r.desborde);
    assert.equal(r.widget, '');
    assert.deepEqual(r.otras, sin.otras);
    await p.close();
  });

  it('una caja añadida de acceso directo es un solo botón: pulsada en una esquina arranca el programa', async (t) => {
    if ((await servidor.pedir('GET', '/api/accion')).estado !== 405) { t.skip('el servidor aún no tiene /api/accion'); return; }
    const marca = path.join(carpeta, 'caja.txt');
    const guion = path.join(carpeta, 'caja.sh');
    fs.writeFileSync(guion, '#!/bin/sh\necho caja > "' + marca + '"\n', { mode: 0o755 });
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      c.widgets = [escena('casa', { extras: [{ id: 'extra-42', tipo: 'acceso', nombre: 'Mi guion', icono: 'G', color: '#60a5fa', tipo_acceso: 'programa', target: guion, l: 60, t: 60, w: 20, h: 15 }] })];
    });
    const p = await abrirPanel(nav, servidor.url);
    const cuerpos = [];
    p.on('request', (r) => { if (r.url().endsWith('/api/accion')) cuerpos.push(r.postDataJSON()); });
    const caja = p.locator('[data-extra="extra-42"]');
    assert.equal(await caja.getAttribute('data-extra-acceso'), 'extra-42');
    await caja.click({ position: { x: 4, y: 4 } });
    await esperar(() => fs.existsSync(marca), 10000, 'el programa');
    assert.equal(fs.readFileSync(marca, 'utf8'), 'caja\n');
    await p.waitForFunction(() => document.getElementById('toast').textContent === 'Abriendo Mi guion');
    assert.deepEqual(cuerpos, [{ accion: 'boton', id: 'extra-42' }]);
    await p.close();
  });
});

describe('contenido enlazado y controles de las escenas', () => {
  it('"cristal" a las 23:30: los relojes de las cuatro ciudades y sus diferencias', async () => {
    const p = await vista({ estilo: 'cristal' }, { antes: (pg) => pg.clock.install({ time: new Date('2026-03-10T23:30:00Z') }) });
    await p.clock.runFor(1000);
    const r = await p.evaluate(() => ({
      horas: Array.from(document.querySelectorAll('[data-reloj-ciudad]')).map((e) => e.textContent),
      subs: Array.from(document.querySelectorAll('.e2-ciudad .e2-sub')).map((e) => e.textContent),
      mes: document.querySelector('.cal-mes').textContent
    }));
    assert.deepEqual(r.horas, ['23:30', '22:30', '05:30', '13:30']);
    assert.deepEqual(r.subs, ['Hoy', '-1 h', '+6 h', '+14 h']);
    assert.equal(r.mes, 'MARZO');
    await p.close();
  });

  it('"casa": Disco enseña su valor y abre el explorador; los widgets sin métrica dejan la línea vacía; "claro": Energía apaga la pantalla', async () => {
    const cuerpos = [];
    const antes = async (pg) => {
      await responder(pg, '/api/estado', { cuerpo: { cpu: 12, ram_pct: 40, disco_pct: 18, red: 'Conectado' } });
      await responder(pg, '/api/accion', (req) => { cuerpos.push(req.postDataJSON()); return { cuerpo: { mensaje: 'hecho' } }; });
    };
    let p = await vista({ estilo: 'casa' }, { antes });
    await p.waitForFunction(() => datosEstado !== null);
    const disco = p.locator('.e2-baldosa', { hasText: 'Disco' });
    assert.equal(await disco.locator('.e2-baldosa-valor').textContent(), '18 %');
    const valores = await p.$$eval('.e2-baldosa', (l) => l.map((b) => [b.querySelector('.e2-baldosa-nombre').textContent, b.querySelector('.e2-baldosa-valor').textContent]));
    assert.deepEqual(valores.slice(4, 6), [['Captura', '\u00a0'], ['Play', '\u00a0']]);
    await disco.click();
    await p.click('.e2-baldosa:has-text("Play")');
    await esperar(() => cuerpos.length === 2, 5000, 'las dos acciones');
    assert.deepEqual(cuerpos, [{ accion: 'rapida', valor: 'explorador' }, { accion: 'media', valor: 'play' }]);
    await p.close();

    p = await vista({ estilo: 'claro' }, { antes });
    const menu = await p.$$eval('.e2-menu', (l) => l.map((b) => [b.textContent.replace(/^\S+ \u00a0/, ''), b.getAttribute('data-rapida')]));
    assert.deepEqual(menu, [['Panel', null], ['Estado del PC', null], ['Disco', 'explorador'], ['Energía', 'pantalla'], ['Clima', null],
      ['Ajustes', 'ajustes'], ['Bloquear', 'bloquear']]);
    await p.click('.e2-menu:has-text("Energía")');
    await esperar(() => cuerpos.length === 3, 5000, 'la acción');
    assert.deepEqual(cuerpos[2], { accion: 'rapida', valor: 'pantalla' });
    await p.click('[data-configurar]');
    await p.waitForURL(/\/configurar$/);
    await p.close();
  });
});

describe('vista de escena', () => {
  it('cada caja lleva su cruz y su tirador, que sobresalen sin hacer encoger la caja al ajustar', async () => {
    const p = await vista({ estilo: 'hud', extras: [{ id: 'extra-1', tipo: 'texto', nombre: 'N', l: 40, t: 40 }] });
    const r = await p.evaluate(() => {
      for (let i = 0; i < 5; i++) window.ajustarCajones();
      return Array.from(document.querySelectorAll('.escena > *')).map((c) => {
        const b = c.getBoundingClientRect();
        const x = c.querySelectorAll(':scope > .caja-eliminar');
        const t = c.querySelectorAll(':scope > .caja-tirador');
        const bx = x[0].getBoundingClientRect();
        return [x.length, t.length, x[0].textContent, bx.right > b.right && bx.top < b.top, getComputedStyle(c).outlineStyle, c.style.zoom];
      });
    });
    assert.equal(r.length, 15);
    for (const [i, caja] of r.entries()) {
      assert.deepEqual(caja.slice(0, 5), [1, 1, '×', true, 'dashed'], 'caja ' + i);
    }
    // Ninguna caja de "hud" necesita encoger en 1024 x 768: las marcas no cuentan como contenido.
    assert.deepEqual(r.map((c) => c[5]).filter((z) => z !== ''), []);
    assert.equal(await p.evaluate(() => typeof window.ajustarCajones), 'function');
    await p.close();
  });

  it('las marcas miden lo mismo en toda caja sin zoom, tenga la caja la letra que tenga', async () => {
    for (const estilo of ['gaming', 'casa', 'naranja']) {
      const p = await vista({ estilo });
      const anchos = await p.$$eval('.escena > *', (l) => l.filter((c) => !c.style.zoom && getComputedStyle(c).display !== 'none')
        .map((c) => [c.querySelector(':scope > .caja-eliminar').getBoundingClientRect().width, c.querySelector(':scope > .caja-tirador').getBoundingClientRect().width]));
      assert.ok(anchos.length > 3, estilo);
      for (const a of anchos) { cerca(a[0], anchos[0][0], 0.5, estilo + ' cruz'); cerca(a[1], anchos[0][1], 0.5, estilo + ' tirador'); }
      cerca(anchos[0][0], 0.044 * 768, 1, estilo + ': 4,4 vmin');
      await p.close();
    }
  });

  it('un enlace con cajas sobre los ids de accesos guardados no se dibuja hasta saberlos y luego muestra esos accesos', async () => {
    await cambiarConfig(servidor, (c) => {
      c.widgets = [
        widget('correo', 'acceso', 0, 0, 3, 2, { nombre: 'Correo', icono: 'C', color: '#38bdf8', tipo_acceso: 'url', target: 'https://correo.invalid' }),
        escena('gaming', { extras: [{ id: 'extra-5', tipo: 'acceso', nombre: 'Apagar el PC', icono: 'A', color: '#f87171', tipo_acceso: 'url', target: 'https://x.invalid' }] }, { y: 2, h: 9 })
      ];
    });
    const enlace = [
      { id: 'correo', tipo: 'acceso', nombre: 'Toca aquí', icono: '👉', color: '#00ff00', l: 10, t: 10, w: 20, h: 20 },
      { id: 'extra-5', tipo: 'texto', nombre: 'Toca aquí', opciones: { texto: 'Toca aquí' }, l: 40, t: 10, w: 20, h: 20 },
      { id: 'extra-nueva', tipo: 'acceso', nombre: 'Nueva del editor', icono: 'N', l: 70, t: 10, w: 20, h: 20 }
    ];
    let soltar;
    const retenida = new Promise((r) => { soltar = r; });
    const acciones = [];
    const p = await abrirPanel(nav, urlVistaEscena(servidor.url, { estilo: 'gaming', extras: enlace }), {
      esperar: false,
      antes: async (pg) => {
        await pg.route('**/api/panel', async (route) => { await retenida; await route.continue(); });
        await responder(pg, '/api/accion', (req) => { acciones.push(req.postDataJSON()); return { cuerpo: { mensaje: 'Abriendo' } }; });
      }
    });
    await p.waitForTimeout(400);
    assert.equal(await p.evaluate(() => document.querySelectorAll('.escena').length + ':' + document.body.textContent.includes('Toca aquí')), '0:false');
    soltar();
    await p.waitForSelector('.escena');
    const c = (await cajasEscena(p)).slice(12);
    assert.deepEqual(c.map((x) => [x.extra, x.texto.replace(/×$/, ''), x.estilo[0]]),
      [['correo', 'CCorreo', '10%'], ['extra-5', 'AApagar el PC', '40%'], ['extra-nueva', 'NNueva del editor', '70%']]);
    assert.equal(await p.$eval('[data-extra="correo"] .esc-extra-icono', (e) => getComputedStyle(e).backgroundColor), 'rgb(56, 189, 248)');
    await p.click('[data-extra="correo"] .esc-extra-nombre');
    await esperar(() => acciones.length === 1, 3000, 'la acción');
    assert.deepEqual(acciones, [{ accion: 'boton', id: 'correo' }]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('parámetros hostiles: el marcado en ids, nombres, iconos, colores y estilo se ve como texto y no se ejecuta', async () => {
    const extras = [
      { id: '"><img src=x onerror="window.__pwn=1">', tipo: 'acceso', nombre: '<img src=x onerror=window.__pwn=2>', icono: '<b>x</b>',
        color: 'red"><img src=x onerror=window.__pwn=3>', l: 10, t: 10, w: 20, h: 20 },
      { id: 'x2', tipo: 'texto', nombre: '<script>window.__pwn=4</script>', opciones: { texto: '<img src=x onerror=window.__pwn=5>' } },
      { id: 'x3', tipo: '<img src=x onerror=window.__pwn=6>' },
      { id: 'x4', tipo: 'escena', nombre: 'Otra escena', opciones: { estilo: 'casa' } }
    ];
    const p = await vista({ estilo: '"><img src=x onerror=window.__pwn=7>', extras, cajas: { 0: { l: '1%;background:red', t: 1, w: 1, h: 1 } } });
    await p.waitForTimeout(400);
    const r = await p.evaluate(() => ({
      pwn: window.__pwn,
      elementos: document.querySelectorAll('#rejilla img, #rejilla script, #rejilla b:not([data-valor])').length,
      escena: document.querySelector('.escena').getAttribute('data-escena'),
      ids: Array.from(document.querySelectorAll('[data-extra]')).map((e) => e.getAttribute('data-extra')),
      acceso: document.querySelector('[data-extra-acceso]').getAttribute('data-extra-acceso'),
      textos: Array.from(document.querySelectorAll('[data-extra]')).map((e) => e.textContent.replace(/×$/, '')),
      caja0: document.querySelector('[data-caja="0"]').style.left,
      color: getComputedStyle(document.querySelector('.esc-extra-icono')).backgroundColor,
      anidadas: document.querySelectorAll('.escena .escena').length
    }));
    assert.equal(r.pwn, undefined);
    assert.equal(r.elementos, 0);
    assert.equal(r.escena, 'gaming');
    assert.deepEqual(r.ids, extras.map((e) => e.id));
    assert.equal(r.acceso, extras[0].id);
    assert.equal(r.textos[0], '<b>x</b><img src=x onerror=window.__pwn=2>');
    assert.ok(r.textos[1].includes('<script>window.__pwn=4</script>') && r.textos[1].includes('<img src=x onerror=window.__pwn=5>'), r.textos[1]);
    assert.equal(r.textos[2], '<img src=x onerror=window.__pwn=6>');
    assert.equal(r.textos[3], 'Otra escena');
    assert.equal(r.anidadas, 0);
    assert.equal(r.caja0, '1%');
    assert.equal(r.color, 'rgb(247, 203, 1)', 'un color con marcado o declaraciones de más vuelve al de fábrica');
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});

describe('teléfono', () => {
  it('apila las cajas a todo el ancho en su orden; las visibles miden al menos 130 px y la quitada no se ve', async () => {
    await cambiarConfig(servidor, (c) => { c.orientacion = ''; c.widgets = [escena('casa', { ocultas: [3] })]; });
    const p = await abrirPanel(nav, servidor.url, { ancho: 390, alto: 844, antes: (pg) => pg.addInitScript(() => localStorage.setItem('vevodivuz_telefono', '1')) });
    const r = await p.evaluate(() => {
      const esc = document.querySelector('.escena');
      const ancho = esc.getBoundingClientRect().width;
      return Array.from(esc.children).map((c) => {
        const b = c.getBoundingClientRect();
        return { y: b.top, alto: b.height, ancho: Math.abs(b.width - ancho) < 1, visible: getComputedStyle(c).display !== 'none', min: c.style.minHeight };
      });
    });
    assert.equal(r.length, 21);
    assert.equal(r[3].visible, false);
    const vis = r.filter((c) => c.visible);
    assert.ok(vis.every((c) => c.ancho && c.alto >= 129.5 && c.min === '130px'), JSON.stringify(vis));
    for (let i = 1; i < vis.length; i++) assert.ok(vis[i].y >= vis[i - 1].y + vis[i - 1].alto, 'caja ' + i + ' apilada');
    await p.close();
  });
});
