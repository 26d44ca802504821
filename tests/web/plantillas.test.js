'use strict';
// Plantillas en Chromium contra el programa real: tarjetas, aplicar cada una, lo que sobrevive, y el panel que la dibuja.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel } = require('../lib/panel');
const { abrirConfigurar, cfgPagina, textoToast, guardarCambios } = require('../lib/configurar');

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

const archivo = () => fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8');

const diezAccesos = () => Array.from({ length: 10 }, (_, i) => widget('acc-' + i, 'acceso', (i % 5) * 3, 3 + Math.floor(i / 5) * 2, 3, 2, {
  nombre: 'App ' + i, icono: String(i), color: '#38bdf8', tipo_acceso: 'programa', target: 'C:\\Apps\\app' + i + '.exe',
  buscar: ['app' + i + '.exe'], args: ['--perfil', String(i)], opciones: { estilo: 'pildora', futura: i }
}));

/* Un diseño con diez accesos entre otros cuadros, un acento propio, barra y otra rejilla. */
function disenoInicial() {
  return cambiarConfig(servidor, (c) => {
    c.widgets = [widget('reloj', 'reloj', 0, 0, 4, 3)].concat(diezAccesos(), [widget('nota', 'texto', 4, 0, 4, 3, { opciones: { texto: 'hola' } })]);
    c.tema = 'grafito';
    c.acento = '#ff3366';
    c.barra_lateral = true;
    c.columnas = 18;
    c.filas = 12;
    c.pin = '';
    c.orientacion = 'auto';
  });
}

/* Lo que se espera de cada plantilla en la página: skin, cuadros propios y dónde quedan los diez accesos. */
const ESCENA = (nombre, estilo) => ({ propios: [['escena', nombre, 0, 0, 16, 11, 'sin_fondo', { estilo }]], accesos: () => [false, 0, 0, 3, 2] });
const ESPERADO = {
  zunel: {
    propios: [['hora_clima', 'Hora y clima', 0, 0, 4, 8, 'redondeada', { formato24: false, mostrar_fecha: true, mostrar_clima: true }],
      ['estado', 'Estado del PC', 4, 0, 12, 3, 'redondeada', { estilo: 'barras', cpu: true, ram: true, disco: true, wifi: true }],
      ['multimedia', 'Multimedia', 0, 8, 10, 3, 'redondeada', { volumen: true, silencio: true }],
      ['acciones', 'Acciones rápidas', 10, 8, 6, 3, 'redondeada', { acciones: ['bloquear', 'captura', 'pantalla'] }]],
    accesos: (i) => (i < 8 ? [true, 4 + (i % 4) * 3, 3 + Math.floor(i / 4) * 2, 3, 2] : [false, 0, 0, 3, 2])
  },
  gaming: ESCENA('Escena Gaming', 'gaming'),
  hud: ESCENA('Escena HUD', 'hud'),
  didoraziz: ESCENA('Escena DidorAziz verde', 'verde'),
  violeta: ESCENA('Escena Violeta cristal', 'violeta'),
  naranja: ESCENA('Escena Grafito naranja', 'naranja'),
  colores: ESCENA('Escena Casa inteligente', 'casa'),
  cristal: ESCENA('Escena Cristal atardecer', 'cristal'),
  claro: ESCENA('Escena Claro naranja', 'claro'),
  azul: ESCENA('Escena Azul oscuro', 'azul'),
  negro: {
    propios: [['grafica', 'Rendimiento', 0, 0, 10, 5, 'redondeada', { estilo: 'ondas' }],
      ['medidor', 'CPU', 10, 0, 6, 5, 'redondeada', { metrica: 'cpu', estilo: 'degradado' }],
      ['estado', 'Estado del PC', 0, 5, 10, 3, 'redondeada', { estilo: 'numeros', cpu: true, ram: true, disco: true, wifi: true }],
      ['hora_clima', 'Hora y clima', 10, 5, 6, 3, 'redondeada', { estilo: 'digital', mostrar_fecha: true, mostrar_clima: true }]],
    accesos: (i) => (i < 8 ? [true, i * 2, 8, 2, 3] : [false, 0, 0, 3, 2])
  }
};
const SKIN = { zunel: 'zunel', didoraziz: 'didoraziz', colores: 'colores', negro: 'negro' };

describe('plantillas', () => {
  it('once tarjetas con su tira de cuatro barras; cancelar no cambia nada', async () => {
    await disenoInicial();
    const p = await abrirConfigurar(nav, servidor.url);
    const tarjetas = await p.evaluate(() => Array.from(document.querySelectorAll('#plantillas .plantilla')).map((t) => {
      const barras = Array.from(t.querySelectorAll('.plantilla-barra')).map((b) => getComputedStyle(b));
      const tira = getComputedStyle(t.querySelector('.plantilla-tira'));
      return {
        nombre: t.querySelector('.plantilla-nombre').textContent, boton: t.querySelector('button').textContent,
        tira: [tira.height, tira.backgroundImage.slice(0, 16)], barras: barras.map((b) => b.backgroundColor),
        ancho: Math.round(t.getBoundingClientRect().width / t.parentNode.getBoundingClientRect().width * 100)
      };
    }));
    assert.deepEqual(tarjetas.map((t) => t.nombre), ['ZUNEL clásico', 'Gaming azul', 'HUD violeta', 'DidorAziz verde', 'Violeta cristal',
      'Grafito naranja', 'Casa inteligente', 'Cristal atardecer', 'Claro naranja', 'Azul oscuro', 'Negro neón']);
    for (const t of tarjetas) {
      assert.equal(t.boton, 'Aplicar estilo');
      assert.deepEqual(t.tira, ['74px', 'linear-gradient(']);
      assert.deepEqual(t.barras.slice(1), ['rgba(255, 255, 255, 0.38)', 'rgba(255, 255, 255, 0.38)', 'rgba(255, 255, 255, 0.38)']);
      assert.ok(t.ancho >= 31 && t.ancho <= 33, 'un tercio de la fila: ' + t.ancho);
    }
    assert.deepEqual(tarjetas.map((t) => t.barras[0]).slice(0, 2), ['rgb(247, 203, 1)', 'rgb(0, 224, 192)']);
    assert.equal(await p.textContent('#estilo-general h2'), 'Estilo general');
    // Cancelar la confirmación: ni un cuadro cambia ni se marca nada.
    const antes = await cfgPagina(p);
    let dialogo = '';
    p.respuestaDialogo = false;
    p.once('dialog', (d) => { dialogo = d.message(); });
    await p.click('#plantillas [data-aplicar="1"]');
    assert.equal(dialogo, '¿Aplicar el estilo general «Gaming azul»?\n\nCambia la skin, la distribución, las formas y los estilos de todos los widgets. ' +
      'Tus accesos directos, PIN y ciudad se conservan. Después pulsa Guardar cambios.');
    assert.deepEqual(await cfgPagina(p), antes);
    assert.equal(await p.textContent('#estado-guardar'), 'Sin cambios');
    await p.close();
  });

  it('cada plantilla con diez accesos: sus cuadros, su skin y la rejilla de accesos; nada llega al programa', async () => {
    await disenoInicial();
    const guardado = archivo();
    const p = await abrirConfigurar(nav, servidor.url);
    const envios = [];
    p.on('request', (r) => { if (r.method() !== 'GET') envios.push(r.url()); });
    const ids = await p.evaluate(() => PLANTILLAS.map((pl) => [pl.id, pl.nombre]));
    for (const [id, nombre] of ids) {
      await p.evaluate(() => window.scrollTo(0, 600));
      await p.click(`#plantillas [data-aplicar="${ids.findIndex((x) => x[0] === id)}"]`);
      const c = await cfgPagina(p);
      const e = ESPERADO[id];
      const accesos = c.widgets.filter((w) => w.tipo === 'acceso');
      assert.deepEqual(c.widgets.filter((w) => w.tipo !== 'acceso').map((w) => [w.tipo, w.nombre, w.x, w.y, w.w, w.h, w.forma, w.opciones]), e.propios, id);
      assert.deepEqual(accesos.map((a) => a.id), diezAccesos().map((a) => a.id), id);
      accesos.forEach((a, i) => assert.deepEqual([a.visible, a.x, a.y, a.w, a.h], e.accesos(i), id + ' ' + a.id));
      // Lo del usuario de cada acceso sigue ahí.
      accesos.forEach((a, i) => assert.deepEqual([a.nombre, a.target, a.args, a.buscar, a.opciones.futura], ['App ' + i, 'C:\\Apps\\app' + i + '.exe', ['--perfil', String(i)], ['app' + i + '.exe'], i]));
      const skin = SKIN[id] || id;
      assert.deepEqual([c.tema, c.acento, c.barra_lateral, c.columnas, c.filas], [skin, '', false, 16, 11], id);
      const pagina = await p.evaluate(() => ({
        elegida: document.querySelector('#skins .elegida').getAttribute('data-skin'), tema: document.body.getAttribute('data-tema'),
        acento: document.body.style.getPropertyValue('--acento'), barra: document.getElementById('g-barra').checked,
        columnas: document.getElementById('g-columnas').value, filas: document.getElementById('g-filas').value,
        minis: document.querySelectorAll('#minimapa .mini').length, rojos: document.querySelectorAll('#minimapa .solapado').length,
        tarjetas: document.querySelectorAll('#widgets .tarjeta-widget').length, arriba: window.pageYOffset,
        estado: document.getElementById('estado-guardar').textContent
      }));
      assert.deepEqual(pagina, {
        elegida: skin, tema: skin, acento: '', barra: false, columnas: '16', filas: '11', minis: c.widgets.length, rojos: 0,
        tarjetas: c.widgets.length, arriba: 0, estado: 'Cambios sin guardar'
      }, id);
      assert.equal(await textoToast(p), 'Estilo «' + nombre + '» aplicado. Pulsa Guardar cambios para verlo en el iPad.');
    }
    assert.deepEqual(envios, []);
    assert.equal(archivo(), guardado, 'config.json no cambia hasta guardar');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('el título, la ciudad, las coordenadas, el puerto y el PIN escritos sin guardar sobreviven a una plantilla', async () => {
    await disenoInicial();
    const p = await abrirConfigurar(nav, servidor.url);
    const campos = [['#g-titulo', 'Mi escritorio'], ['#g-ciudad', 'Manizales'], ['#g-lat', '5.07'], ['#g-lon', '-75.52'], ['#g-pin', '2468'], ['#g-fondo', 'https://x.example/f.jpg']];
    for (const [sel, v] of campos) await p.fill(sel, v);
    await p.selectOption('#g-orientacion', 'vertical');
    await p.click('#plantillas [data-aplicar="3"]');
    for (const [sel, v] of campos) assert.equal(await p.inputValue(sel), v, sel);
    assert.equal(await p.inputValue('#g-orientacion'), 'vertical');
    const c = await cfgPagina(p);
    assert.deepEqual([c.titulo, c.ciudad, c.lat, c.lon, c.pin, c.fondo_imagen, c.orientacion, c.tema], ['Mi escritorio', 'Manizales', 5.07, -75.52, '2468', 'https://x.example/f.jpg', 'vertical', 'didoraziz']);
    await guardarCambios(p);
    const g = JSON.parse(archivo());
    assert.deepEqual([g.titulo, g.ciudad, g.lat, g.lon, g.pin, g.tema, g.columnas, g.filas], ['Mi escritorio', 'Manizales', 5.07, -75.52, '2468', 'didoraziz', 16, 11]);
    assert.equal(g.widgets.length, 11);
    await p.close();
  });

  it('después de guardar, el panel abierto en otra página dibuja la plantilla solo', async () => {
    await disenoInicial();
    const panel = await abrirPanel(nav, servidor.url);
    assert.equal(await panel.evaluate(() => document.body.getAttribute('data-tema')), 'grafito');
    const p = await abrirConfigurar(nav, servidor.url);
    for (const [indice, tema, cuadros] of [[7, 'cristal', 1], [0, 'zunel', 12]]) {
      await p.click(`#plantillas [data-aplicar="${indice}"]`);
      await guardarCambios(p);
      // El panel vuelve a pedir sus ajustes cada 8 s.
      await panel.waitForFunction((tema) => document.body.getAttribute('data-tema') === tema, tema, { timeout: 12000 });
      const r = await panel.evaluate(() => ({
        cuadros: document.querySelectorAll('#rejilla > .widget').length, escenas: Array.from(document.querySelectorAll('#rejilla .escena')).map((e) => e.getAttribute('data-escena')),
        barra: document.body.classList.contains('con-barra'), acento: document.body.style.getPropertyValue('--acento')
      }));
      assert.deepEqual(r, { cuadros, escenas: tema === 'cristal' ? ['cristal'] : [], barra: false, acento: '' }, tema);
    }
    // En "zunel" los ocho accesos quedan en su rejilla de 3 x 2 a partir de la columna 4, fila 3.
    const g = await panel.evaluate(() => {
      const r = document.getElementById('rejilla').getBoundingClientRect();
      return ['acc-0', 'acc-7'].map((id) => {
        const b = document.querySelector('#rejilla > [data-id="' + id + '"]').getBoundingClientRect();
        return [Math.round((b.left - r.left) / r.width * 16), Math.round((b.top - r.top) / r.height * 11)];
      });
    });
    assert.deepEqual(g, [[4, 3], [13, 5]]);
    assert.deepEqual(panel.errores, []);
    await panel.close();
    await p.close();
  });
});
