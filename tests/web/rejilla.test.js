'use strict';
// Rejilla, vertical, teléfono, widgets compactos, ajuste, escape y pieles, contra el servidor real.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, geometria, cerca, esperarRender } = require('../lib/panel');

let servidor;
let nav;

before(async () => {
  servidor = await arrancarServidor();
  nav = await abrirChromium();
});

after(async () => {
  if (nav) await nav.cerrar();
  if (servidor) await servidor.cerrar();
});

async function widgetsDeFabrica() {
  const r = await servidor.pedir('GET', '/api/panel');
  assert.equal(r.estado, 200);
  return r.json.widgets;
}

describe('rejilla de fábrica', () => {
  it('coloca cada widget en sus celdas de la rejilla de 16 x 11, con 6 px de margen', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = ''; });
    const widgets = await widgetsDeFabrica();
    assert.equal(widgets.length, 12);
    const p = await abrirPanel(nav, servidor.url);
    const g = await geometria(p);
    const cw = g.rejilla.ancho / 16, ch = g.rejilla.alto / 11;
    for (const w of widgets) {
      const b = g.widgets[w.id];
      assert.ok(b, 'falta ' + w.id);
      cerca(b.x, w.x * cw + 6, 1, w.id + ' x');
      cerca(b.y, w.y * ch + 6, 1, w.id + ' y');
      cerca(b.ancho, w.w * cw - 12, 1, w.id + ' ancho');
      cerca(b.alto, w.h * ch - 12, 1, w.id + ' alto');
    }
    // Desde el propio PC nunca aparece el PIN.
    assert.equal(await p.locator('#pin-overlay.visible').count(), 0);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('en vertical con "auto" traspone la rejilla a 11 x 16 y cada widget sobre la diagonal', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = 'auto'; });
    const widgets = await widgetsDeFabrica();
    const p = await abrirPanel(nav, servidor.url, { ancho: 768, alto: 1024 });
    assert.ok(await p.evaluate(() => document.body.classList.contains('vertical')));
    const g = await geometria(p);
    const cw = g.rejilla.ancho / 11, ch = g.rejilla.alto / 16;
    for (const w of widgets) {
      const b = g.widgets[w.id];
      cerca(b.x, w.y * cw + 6, 1, w.id + ' x');
      cerca(b.y, w.x * ch + 6, 1, w.id + ' y');
      cerca(b.ancho, w.h * cw - 12, 1, w.id + ' ancho');
      cerca(b.alto, w.w * ch - 12, 1, w.id + ' alto');
    }
    await p.close();
  });

  it('con orientación "horizontal" mantiene 16 x 11 aunque la pantalla esté en vertical', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = 'horizontal'; });
    const widgets = await widgetsDeFabrica();
    const p = await abrirPanel(nav, servidor.url, { ancho: 768, alto: 1024 });
    assert.equal(await p.evaluate(() => document.body.classList.contains('vertical')), false);
    const g = await geometria(p);
    const cw = g.rejilla.ancho / 16, ch = g.rejilla.alto / 11;
    for (const w of widgets) {
      const b = g.widgets[w.id];
      cerca(b.x, w.x * cw + 6, 1, w.id + ' x');
      cerca(b.alto, w.h * ch - 12, 1, w.id + ' alto');
    }
    await p.close();
  });

  it('girar de horizontal a vertical renderiza una vez; un cambio de tamaño sin giro no', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = ''; });
    const p = await abrirPanel(nav, servidor.url);
    await p.evaluate(() => {
      window.__renders = 0;
      const original = renderizar;
      // eslint-disable-next-line no-global-assign
      renderizar = function () { window.__renders++; return original.apply(this, arguments); };
    });
    await p.setViewportSize({ width: 1000, height: 740 });
    await p.waitForTimeout(200);
    assert.equal(await p.evaluate(() => window.__renders), 0);
    await p.setViewportSize({ width: 768, height: 1024 });
    await p.waitForFunction(() => document.body.classList.contains('vertical'));
    await p.waitForTimeout(200);
    assert.equal(await p.evaluate(() => window.__renders), 1);
    await p.close();
  });
});

describe('widgets compactos y modo teléfono', () => {
  it('es compacta con ancho 3 o menos o alto 2 o menos', async () => {
    const casos = [
      ['a3x3', 3, 3, true], ['b4x2', 4, 2, true], ['c4x3', 4, 3, false], ['d1x5', 1, 5, true], ['e5x5', 5, 5, false]
    ];
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      c.widgets = casos.map((k, i) => widget(k[0], 'texto', (i * 3) % 16, Math.floor(i / 5) * 5, k[1], k[2]));
    });
    const p = await abrirPanel(nav, servidor.url);
    for (const [id, , , compacta] of casos) {
      const clase = await p.getAttribute(`[data-id="${id}"]`, 'class');
      assert.equal(clase.split(' ').includes('compacto'), compacta, id + ': ' + clase);
    }
    await p.close();
  });

  it('apila en orden de fila y columna con la altura de cada tipo, y recuerda el modo', async () => {
    const tipos = [
      ['acceso', 96], ['hora_clima', 190], ['reloj', 210], ['clima', 190], ['estado', 230], ['medidor', 210],
      ['grafica', 190], ['multimedia', 180], ['acciones', 240], ['texto', 110], ['calendario', 320],
      ['recordatorios', 230], ['dona', 230], ['desconocido', 180]
    ];
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      // Orden de los ajustes al revés que el de pantalla: fila 1 columna 0 antes que fila 0 columna 8.
      c.widgets = tipos.map((t, i) => widget('t-' + t[0], t[0], i === 0 ? 8 : 0, i === 0 ? 0 : i, 2, 1));
      c.widgets.unshift(c.widgets.splice(1, 1)[0]);
      c.widgets.push(widget('oculta', 'texto', 0, 0, 2, 1, { visible: false }));
    });
    const p = await abrirPanel(nav, servidor.url, {
      ancho: 390, alto: 844,
      antes: (pg) => pg.addInitScript(() => {
        if (!sessionStorage.getItem('preparado')) {
          sessionStorage.setItem('preparado', '1');
          localStorage.setItem('vevodivuz_telefono', '1');
        }
      })
    });
    assert.ok(await p.evaluate(() => document.body.classList.contains('telefono')));
    const datos = await p.evaluate(() => Array.from(document.querySelectorAll('#rejilla > .widget')).map((el) => {
      const r = el.getBoundingClientRect();
      return { id: el.getAttribute('data-id'), alto: r.height, ancho: r.width, compacto: el.classList.contains('compacto') };
    }));
    assert.deepEqual(datos.map((d) => d.id), tipos.map((t) => 't-' + t[0]));
    const anchoRejilla = await p.evaluate(() => document.getElementById('rejilla').clientWidth - 20);
    for (let i = 0; i < tipos.length; i++) {
      cerca(datos[i].alto, tipos[i][1], 1, tipos[i][0]);
      cerca(datos[i].ancho, anchoRejilla, 1, tipos[i][0] + ' ancho');
      assert.equal(datos[i].compacto, false);
    }
    assert.match(await p.textContent('#btn-telefono'), /Panel completo/);
    // El botón lo apaga y lo guarda; al recargar sigue apagado.
    await p.click('#btn-telefono');
    assert.equal(await p.evaluate(() => localStorage.getItem('vevodivuz_telefono')), '0');
    await p.reload();
    await esperarRender(p);
    assert.equal(await p.evaluate(() => document.body.classList.contains('telefono')), false);
    assert.match(await p.textContent('#btn-telefono'), /Teléfono/);
    await p.close();
  });
});

describe('ajuste por zoom', () => {
  it('encoge lo que no cabe en tres pasadas como mucho, nunca por debajo de 0,32, y deja lo que cabe', async () => {
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      c.widgets = [
        widget('cabe', 'texto', 0, 0, 4, 3, { opciones: { texto: 'Hola' } }),
        widget('sobra', 'texto', 4, 0, 3, 2, { opciones: { texto: 'línea\n'.repeat(5) } }),
        widget('enorme', 'texto', 8, 0, 1, 1, { opciones: { texto: 'x '.repeat(4000) } })
      ];
    });
    const p = await abrirPanel(nav, servidor.url);
    const r = await p.evaluate(() => {
      const q = (id) => document.querySelector(`[data-id="${id}"]`);
      const sobra = q('sobra');
      // Una llamada nueva sobre el widget sin zoom: se cuentan los valores de zoom que pasan.
      sobra.style.zoom = '';
      const obs = new MutationObserver(() => {});
      obs.observe(sobra, { attributes: true, attributeFilter: ['style'], attributeOldValue: true });
      ajustarCajones();
      const estilos = obs.takeRecords().map((m) => m.oldValue).concat([sobra.getAttribute('style')]);
      obs.disconnect();
      const vistos = [];
      estilos.forEach((e) => {
        const m = /zoom:\s*([0-9.]+)/.exec(e || '');
        if (m && vistos.indexOf(m[1]) < 0) vistos.push(m[1]);
      });
      return {
        cabe: q('cabe').style.zoom,
        sobra: parseFloat(sobra.style.zoom),
        sobraDesborde: sobra.scrollHeight - sobra.clientHeight,
        enorme: parseFloat(q('enorme').style.zoom),
        pasos: vistos.length
      };
    });
    assert.equal(r.cabe, '');
    assert.ok(r.sobra < 1 && r.sobra >= 0.32, 'zoom ' + r.sobra);
    assert.ok(r.sobraDesborde <= 2, 'sigue desbordando ' + r.sobraDesborde);
    assert.ok(r.pasos >= 1 && r.pasos <= 3, 'pasadas ' + r.pasos);
    assert.equal(r.enorme, 0.32);
    // El zoom mantiene los 12 px entre widgets vecinos.
    const g = await geometria(p);
    const cw = g.rejilla.ancho / 16;
    cerca(g.widgets.sobra.x, 4 * cw + 6, 1, 'x con zoom');
    cerca(g.widgets.sobra.ancho, 3 * cw - 12, 1, 'ancho con zoom');
    await p.close();
  });
});

describe('escape de los textos de los ajustes', () => {
  it('un nombre con forma de marcado se ve como texto y no crea elementos', async () => {
    const malo = '<img src=x onerror="window.__xss=1">&"<b>';
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      c.titulo = malo;
      c.widgets = [
        widget('a', 'estado', 0, 0, 8, 3, { nombre: malo }),
        widget('b', 'acceso', 8, 0, 4, 3, { nombre: malo, icono: '<i>', color: '"><script>window.__xss=2</script>' }),
        widget('c', 'texto', 0, 3, 6, 4, { nombre: malo, opciones: { texto: malo } }),
        widget('d', 'recordatorios', 6, 3, 6, 4, { nombre: 'R', opciones: { texto: malo + '\n\n  segunda  ' } }),
        widget('e', '<svg onload=alert(1)>', 12, 0, 4, 3, { nombre: '' })
      ];
    });
    const p = await abrirPanel(nav, servidor.url);
    const r = await p.evaluate(() => ({
      xss: window.__xss,
      imgs: document.querySelectorAll('#rejilla img, #rejilla b, #rejilla i, #rejilla script, #rejilla svg[onload]').length,
      etiquetaA: document.querySelector('[data-id="a"] .etiqueta').textContent,
      nombreB: document.querySelector('[data-id="b"] .acceso-nombre').textContent,
      iconoB: document.querySelector('[data-id="b"] .acceso-icono').textContent,
      notaC: document.querySelector('[data-id="c"] .nota-texto').textContent,
      recordatorios: Array.from(document.querySelectorAll('[data-id="d"] .rec-texto')).map((e) => e.textContent),
      etiquetaE: document.querySelector('[data-id="e"] .etiqueta').textContent,
      titulo: document.getElementById('titulo-panel').textContent,
      documento: document.title
    }));
    assert.equal(r.xss, undefined);
    assert.equal(r.imgs, 0);
    for (const k of ['etiquetaA', 'nombreB', 'notaC', 'titulo', 'documento']) assert.equal(r[k], malo, k);
    assert.equal(r.iconoB, '<i>');
    assert.deepEqual(r.recordatorios, [malo, 'segunda']);
    assert.equal(r.etiquetaE, '<svg onload=alert(1)>');
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});

describe('renders y sondeo de ajustes', () => {
  it('un sondeo con los mismos ajustes no reconstruye nada; uno con ajustes nuevos sí', async () => {
    await cambiarConfig(servidor, (c) => {
      c.orientacion = '';
      c.titulo = 'Uno';
      c.widgets = [widget('r', 'recordatorios', 0, 0, 6, 5, { opciones: { texto: 'Comprar pan\nLlamar' } })];
    });
    const p = await abrirPanel(nav, servidor.url, { antes: (pg) => pg.clock.install() });
    await p.click('[data-id="r"] .recordatorio');
    await p.evaluate(() => { document.querySelector('[data-id="r"]').__marca = 1; });
    const sondeo = p.waitForResponse((res) => res.url().endsWith('/api/panel'));
    await p.clock.runFor(8100);
    await sondeo;
    await p.waitForTimeout(100);
    const igual = await p.evaluate(() => ({
      marca: document.querySelector('[data-id="r"]').__marca,
      hecho: document.querySelector('[data-id="r"] .recordatorio').classList.contains('hecho'),
      circulo: document.querySelector('[data-id="r"] .rec-circulo').textContent
    }));
    assert.deepEqual(igual, { marca: 1, hecho: true, circulo: '✓' });

    await cambiarConfig(servidor, (c) => { c.titulo = 'Dos'; });
    const sondeo2 = p.waitForResponse((res) => res.url().endsWith('/api/panel'));
    await p.clock.runFor(8100);
    await sondeo2;
    await p.waitForFunction(() => document.getElementById('titulo-panel').textContent === 'Dos');
    const nuevo = await p.evaluate(() => ({
      marca: document.querySelector('[data-id="r"]').__marca,
      hecho: document.querySelector('[data-id="r"] .recordatorio').classList.contains('hecho'),
      titulo: document.title
    }));
    assert.deepEqual(nuevo, { marca: undefined, hecho: false, titulo: 'Dos' });
    await p.close();
  });

  it('la noche pone y quita el velo; Configurar lleva a /configurar', async () => {
    const p = await abrirPanel(nav, servidor.url);
    await p.click('#btn-noche');
    assert.ok(await p.evaluate(() => document.getElementById('velo-noche').classList.contains('activo')));
    await p.click('#btn-noche');
    assert.equal(await p.evaluate(() => document.getElementById('velo-noche').classList.contains('activo')), false);
    await Promise.all([p.waitForURL('**/configurar'), p.click('#btn-configurar')]);
    await p.close();
  });
});

describe('pieles', () => {
  const pieles = {
    zunel: ['#f7cb01', 'rgba(33,37,47,.94)'], claro: ['#f4631e', '#ffffff'], azul: ['#38b6ff', 'rgba(38,54,96,.92)'],
    gaming: ['#00e0c0', 'rgba(4,18,36,.88)'], hud: ['#c44dff', 'rgba(24,16,52,.72)'], verde: ['#3ddc97', 'rgba(22,52,40,.72)'],
    violeta: ['#ff7ac0', 'rgba(46,26,88,.62)'], grafito: ['#e8e8e8', 'rgba(38,38,38,.96)'],
    colores: ['#ffd166', 'rgba(255,255,255,.14)'], cristal: ['#ffffff', 'rgba(255,235,220,.30)'],
    negro: ['#2ee6a8', 'rgba(12,12,14,.96)'], didoraziz: ['#3ddc97', 'rgba(18,46,36,.78)'],
    naranja: ['#ff7a1a', 'rgba(30,30,30,.97)']
  };

  it('cada una de las trece cambia acento y superficie; una vacía o desconocida da la de fábrica', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.acento = ''; c.orientacion = ''; });
    const p = await abrirPanel(nav, servidor.url);
    const leer = (tema) => p.evaluate((t) => {
      configActual.tema = t;
      renderizar();
      const cs = getComputedStyle(document.body);
      return [document.body.getAttribute('data-tema'), cs.getPropertyValue('--acento').trim(), cs.getPropertyValue('--panel').trim()];
    }, tema);
    for (const [id, [acento, panel]] of Object.entries(pieles)) {
      assert.deepEqual(await leer(id), [id, acento, panel], id);
    }
    assert.deepEqual(await leer(''), ['zunel', '#f7cb01', 'rgba(33,37,47,.94)']);
    assert.deepEqual(await leer('de-una-version-nueva'), ['de-una-version-nueva', '#f7cb01', 'rgba(33,37,47,.94)']);
    await p.close();
  });

  it('el acento propio sustituye acento y títulos en cualquier piel, y al quitarlo vuelven los de la piel', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.tema = 'azul'; c.acento = '#ff0000'; });
    const p = await abrirPanel(nav, servidor.url);
    const leer = () => p.evaluate(() => {
      const cs = getComputedStyle(document.body);
      return [cs.getPropertyValue('--acento').trim(), cs.getPropertyValue('--etiqueta').trim()];
    });
    assert.deepEqual(await leer(), ['#ff0000', '#ff0000']);
    await p.evaluate(() => { configActual.acento = ''; renderizar(); });
    assert.deepEqual(await leer(), ['#38b6ff', '#7cc9ff']);
    await p.close();
  });

  it('en "colores" el cuarto widget visible repite el degradado del primero, y los ocultos no cuentan', async () => {
    await cambiarConfig(servidor, (c) => {
      c.tema = 'colores';
      c.acento = '';
      c.widgets = [
        widget('p1', 'texto', 0, 0, 4, 3),
        widget('oculta', 'texto', 4, 0, 4, 3, { visible: false }),
        widget('p2', 'texto', 4, 0, 4, 3, { forma: 'sin_fondo' }),
        widget('p3', 'texto', 8, 0, 4, 3),
        widget('p4', 'texto', 12, 0, 4, 3, { forma: 'cristal' })
      ];
    });
    const p = await abrirPanel(nav, servidor.url);
    const fondos = await p.evaluate(() => ['p1', 'p2', 'p3', 'p4'].map((id) =>
      getComputedStyle(document.querySelector(`[data-id="${id}"]`)).backgroundImage));
    assert.match(fondos[0], /linear-gradient/);
    assert.match(fondos[1], /linear-gradient/, 'sin_fondo también lleva su degradado');
    assert.equal(fondos[3], fondos[0]);
    assert.notEqual(fondos[1], fondos[0]);
    assert.notEqual(fondos[2], fondos[1]);
    await p.close();
  });

  it('una imagen de fondo pone el velo encima y, sin ella, vuelve el fondo de la piel', async () => {
    await cambiarConfig(servidor, (c) => { c.tema = 'zunel'; c.fondo_imagen = 'http://127.0.0.1:1/no-hay.png'; c.widgets = []; });
    const p = await abrirPanel(nav, servidor.url);
    const img = await p.evaluate(() => document.body.style.backgroundImage);
    assert.match(img, /rgba\(10, 10, 20, 0\.25\)/);
    assert.match(img, /no-hay\.png/);
    await p.evaluate(() => { configActual.fondo_imagen = ''; renderizar(); });
    assert.equal(await p.evaluate(() => document.body.style.backgroundImage), '');
    assert.match(await p.evaluate(() => getComputedStyle(document.body).backgroundImage), /radial-gradient/);
    await cambiarConfig(servidor, (c) => { c.fondo_imagen = ''; });
    await p.close();
  });
});

describe('barra lateral, vista de escena y almacenamiento', () => {
  it('la barra lateral pone la cabecera a la izquierda, arriba en vertical, y el modo teléfono la ignora', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; c.orientacion = ''; c.tema = 'zunel'; c.barra_lateral = true; });
    const cabecera = (p) => p.evaluate(() => {
      const h = document.querySelector('header').getBoundingClientRect();
      const r = document.getElementById('rejilla').getBoundingClientRect();
      return { clases: document.body.className, ancho: h.width, izquierda: r.left >= h.right, encima: r.top >= h.bottom };
    });
    const p = await abrirPanel(nav, servidor.url);
    const a = await cabecera(p);
    assert.equal(a.clases, 'con-barra');
    assert.equal(a.ancho, 196);
    assert.ok(a.izquierda && !a.encima);
    await p.setViewportSize({ width: 768, height: 1024 });
    await p.waitForFunction(() => document.body.classList.contains('vertical'));
    const v = await cabecera(p);
    assert.equal(v.clases, 'con-barra vertical');
    assert.ok(v.encima && !v.izquierda && v.ancho > 700);
    await p.click('#btn-telefono');
    assert.equal((await cabecera(p)).clases, 'vertical telefono');
    await p.click('#btn-telefono');
    await cambiarConfig(servidor, (c) => { c.barra_lateral = false; });
    await p.close();
  });

  it('en la vista de escena arma una escena con la piel que le toca; de los ajustes guardados solo mira los accesos, una vez', async () => {
    const antes = (await servidor.pedir('GET', '/api/config')).json;
    await cambiarConfig(servidor, (c) => { c.tema = 'claro'; c.titulo = 'Guardado'; c.widgets = [widget('r', 'reloj', 0, 0, 4, 3)]; });
    const pedidas = [];
    const p = await nav.pagina(1024, 768);
    p.on('request', (r) => { if (r.url().includes('/api/')) pedidas.push(r.url().replace(/^.*\/api\//, '')); });
    const extras = encodeURIComponent(JSON.stringify([{ id: 'extra-1', tipo: 'texto', l: 10, t: 10, w: 20, h: 20 }]));
    await p.goto(servidor.url + '?vista=escena&estilo=verde&orientacion=vertical&cajas=%7Bmalo&extras=' + extras);
    await esperarRender(p);
    const r = await p.evaluate(() => ({
      vista: VISTA_ESCENA,
      tema: document.body.getAttribute('data-tema'),
      clases: document.body.className,
      widgets: Array.from(document.querySelectorAll('#rejilla > .widget')).map((el) => [el.getAttribute('data-id'), el.className]),
      escena: document.querySelectorAll('#rejilla .escena').length
    }));
    assert.deepEqual(r.vista, { estilo: 'verde', cajas: {}, ocultas: [], extras: [{ id: 'extra-1', tipo: 'texto', l: 10, t: 10, w: 20, h: 20 }], orientacion: 'vertical' });
    assert.equal(r.tema, 'didoraziz');
    assert.equal(r.clases, 'vertical');
    assert.deepEqual(r.widgets, [['escena-vista', 'widget forma-sin_fondo']]);
    assert.equal(r.escena, 1);
    assert.equal(await p.textContent('#titulo-panel'), 'ZUNEL VIZI');
    // Dibujada la escena, los sondeos de ajustes ya no salen.
    await p.evaluate(() => { cargarPanel(true); cargarPanel(); });
    await p.waitForTimeout(300);
    assert.deepEqual(pedidas.filter((x) => x === 'panel'), ['panel'], 'pidió ' + pedidas.join(', '));
    assert.ok(pedidas.includes('estado'));
    await cambiarConfig(servidor, (c) => { c.tema = antes.tema; c.titulo = antes.titulo; });
    await p.close();
  });

  it('sin almacenamiento local el panel funciona y el modo teléfono vive solo en la página', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; });
    const p = await abrirPanel(nav, servidor.url, {
      antes: (pg) => pg.addInitScript(() => {
        Object.defineProperty(window, 'localStorage', { get() { throw new Error('almacenamiento bloqueado'); } });
      })
    });
    assert.equal(await p.evaluate(() => token), '');
    await p.click('#btn-telefono');
    assert.ok(await p.evaluate(() => document.body.classList.contains('telefono')));
    assert.deepEqual(p.errores, []);
    await p.close();
  });
});
