'use strict';
// La página de configuración en Chromium contra el programa real, abierta desde el propio PC.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig } = require('../lib/panel');
const { abrirConfigurar, cajaMini, arrastrarMouse, arrastrarDedo, cfgPagina } = require('../lib/configurar');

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

const leerArchivo = () => JSON.parse(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8'));
const textoToast = (p) => p.waitForFunction(() => {
  const t = document.getElementById('toast');
  return t.classList.contains('visible') && t.textContent;
}).then((h) => h.jsonValue());
const estado = (p) => p.textContent('#estado-guardar');
const geometrias = (p) => p.evaluate(() => cfg.widgets.map((w) => [w.id, w.x, w.y, w.w, w.h, w.visible]));

/* Pone estos cuadros (y lo demás que se pida) en el programa antes de abrir la página. */
function ajustar(widgets, otros) {
  return cambiarConfig(servidor, (c) => {
    c.widgets = widgets;
    c.pin = '';
    Object.assign(c, otros || {});
  });
}

describe('página de configuración en el PC', () => {
  it('se abre sin PIN con todo dibujado, la versión y sin errores', async () => {
    await cambiarConfig(servidor, (c) => { c.pin = '4826'; });
    const p = await abrirConfigurar(nav, servidor.url);
    assert.equal(await p.isVisible('#pin-zona'), false);
    assert.equal(await p.title(), 'Configuración · ZUNEL Vizi');
    assert.equal(await p.locator('#skins .skin').count(), 13);
    assert.equal(await p.textContent('#skins .elegida .skin-nombre'), 'ZUNEL grafito y dorado');
    assert.equal(await p.locator('#minimapa .mini').count(), 12);
    assert.equal(await p.locator('#widgets .tarjeta-widget').count(), 12);
    assert.equal(await p.locator('#agregar button').count(), 14);
    assert.equal(await p.inputValue('#g-titulo'), 'ZUNEL VIZI');
    assert.equal(await p.inputValue('#g-pin'), '4826');
    assert.equal(await p.inputValue('#g-acento'), '#f7cb01');
    assert.equal(await estado(p), 'Sin cambios');
    await p.waitForFunction(() => document.getElementById('acerca-version').textContent === '0.12.2');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('skins y acento: la página conserva su aspecto; solo el acento propio se ve', async () => {
    await ajustar([widget('r', 'reloj', 0, 0, 4, 3)]);
    const p = await abrirConfigurar(nav, servidor.url);
    const colores = () => p.evaluate(() => {
      const s = getComputedStyle(document.body);
      return [s.getPropertyValue('--fondo').trim(), s.getPropertyValue('--acento').trim(), s.getPropertyValue('--etiqueta').trim(), document.body.getAttribute('data-tema')];
    });
    await p.click('#skins [data-skin="claro"]');
    assert.deepEqual(await colores(), ['#14161d', '#f7cb01', '#f7cb01', 'claro']);
    assert.equal(await p.textContent('#skins .elegida .skin-nombre'), 'Claro naranja');
    assert.equal(await estado(p), 'Cambios sin guardar');
    await p.fill('#g-acento', '#38bdf8');
    assert.deepEqual(await colores(), ['#14161d', '#38bdf8', '#38bdf8', 'claro']);
    await p.click('#g-acento-quitar');
    assert.deepEqual(await colores(), ['#14161d', '#f7cb01', '#f7cb01', 'claro']);
    assert.equal(await p.inputValue('#g-acento'), '#38bdf8', 'el selector sigue mostrando el último color');
    // Campos vacíos o en cero se envían con su defecto; el PIN sin blancos.
    await p.fill('#g-columnas', '');
    await p.fill('#g-filas', '0');
    await p.fill('#g-puerto', '');
    await p.fill('#g-lat', '');
    await p.fill('#g-fondo', '  https://x.example/f.jpg ');
    await p.click('#btn-guardar');
    assert.equal(await textoToast(p), 'Configuración guardada. El panel del iPad se actualiza solo. El puerto nuevo aplica al reiniciar ZUNEL Vizi.');
    const g = leerArchivo();
    assert.deepEqual([g.tema, g.acento, g.columnas, g.filas, g.puerto, g.lat, g.fondo_imagen], ['claro', undefined, 16, 11, 8765, 0, 'https://x.example/f.jpg']);
    assert.equal(await estado(p), 'Guardado');
    await p.close();
    await ajustar([], { puerto: servidor.puerto, lat: 6.1847, fondo_imagen: '', tema: 'zunel' });
  });

  it('arrastre y cambio de tamaño con el mouse y con el dedo: los demás se apartan', async () => {
    await ajustar([widget('a', 'reloj', 0, 0, 4, 3), widget('b', 'clima', 4, 0, 4, 3), widget('c', 'texto', 0, 5, 3, 2, { visible: false })]);
    const p = await abrirConfigurar(nav, servidor.url);
    await p.locator('#minimapa').scrollIntoViewIfNeeded();
    const pasos = [
      ['mover con el mouse', arrastrarMouse, false, 2, 0, [['a', 2, 0, 4, 3, true], ['b', 6, 0, 4, 3, true]]],
      ['agrandar con el dedo', arrastrarDedo, true, 2, 0, [['a', 2, 0, 6, 3, true], ['b', 8, 0, 4, 3, true]]],
      ['mover con el dedo', arrastrarDedo, false, 0, 1, [['a', 2, 1, 6, 3, true], ['b', 8, 0, 4, 3, true]]],
      ['achicar y alargar con el mouse', arrastrarMouse, true, -3, 2, [['a', 2, 1, 3, 5, true], ['b', 8, 0, 4, 3, true]]]
    ];
    for (const [nombre, arrastrar, tirador, dx, dy, esperado] of pasos) {
      const k = await cajaMini(p, 0);
      const x = tirador ? k.x + k.ancho - 5 : k.x + k.ancho / 2;
      const y = tirador ? k.y + k.alto - 5 : k.y + 8;
      await arrastrar(p, x, y, dx * k.celdaX, dy * k.celdaY);
      assert.deepEqual((await geometrias(p)).slice(0, 2), esperado, nombre);
      // Las tarjetas se redibujan con los valores nuevos.
      assert.deepEqual(await p.locator('#widget-0 .paso-valor').allTextContents(), esperado[0].slice(1, 5).map(String), nombre);
    }
    assert.equal(await estado(p), 'Cambios sin guardar');
    // El oculto se dibuja tenue y punteado, y arrastrado encima de otros no empuja a nadie.
    const oculto = await p.evaluate(() => {
      const el = document.querySelectorAll('#minimapa .mini')[2];
      const s = getComputedStyle(el);
      return [el.classList.contains('oculto'), s.opacity, s.borderTopStyle];
    });
    assert.deepEqual(oculto, [true, '0.32', 'dashed']);
    const k = await cajaMini(p, 2);
    await arrastrarMouse(p, k.x + 10, k.y + 8, 3 * k.celdaX, -5 * k.celdaY);
    assert.deepEqual(await geometrias(p), [['a', 2, 1, 3, 5, true], ['b', 8, 0, 4, 3, true], ['c', 3, 0, 3, 2, false]]);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('un arrastre que deja sin sitio a otro lo devuelve todo a como estaba', async () => {
    await ajustar([widget('a', 'reloj', 0, 0, 8, 11), widget('b', 'clima', 8, 0, 8, 11)]);
    const p = await abrirConfigurar(nav, servidor.url);
    await p.locator('#minimapa').scrollIntoViewIfNeeded();
    const k = await cajaMini(p, 0);
    await arrastrarMouse(p, k.x + k.ancho - 5, k.y + k.alto - 5, 3 * k.celdaX, 0);
    assert.equal(await textoToast(p), 'No hay espacio libre para ese tamaño: se dejó como estaba. Agranda la rejilla o achica otro cuadro.');
    assert.deepEqual(await geometrias(p), [['a', 0, 0, 8, 11, true], ['b', 8, 0, 8, 11, true]]);
    assert.equal(await estado(p), 'Cambios sin guardar');
    await p.close();
  });

  it('un clic corto lleva a la tarjeta y la resalta sin marcar cambios', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; });
    const p = await abrirConfigurar(nav, servidor.url);
    await p.locator('#minimapa').scrollIntoViewIfNeeded();
    const k = await cajaMini(p, 10);
    await arrastrarMouse(p, k.x + k.ancho / 2, k.y + 8, k.celdaX * 0.4, 0);
    await p.waitForFunction(() => document.getElementById('widget-10').classList.contains('resaltado'));
    const r = await p.evaluate(() => {
      const t = document.getElementById('widget-10').getBoundingClientRect();
      return [t.top >= 0 && t.bottom <= innerHeight, document.querySelectorAll('.mini.arrastrando').length];
    });
    assert.deepEqual(r, [true, 0]);
    assert.equal(await estado(p), 'Sin cambios');
    await p.waitForFunction(() => !document.getElementById('widget-10').classList.contains('resaltado'), null, { timeout: 4000 });
    await p.close();
  });

  it('agregar cada tipo: su tamaño y sus opciones, en el primer hueco libre u oculto si no hay', async () => {
    await ajustar([widget('fijo', 'reloj', 0, 0, 4, 3)]);
    const p = await abrirConfigurar(nav, servidor.url);
    const tipos = await p.evaluate(() => TIPOS.map((t) => t[0]));
    const toasts = [];
    for (const tipo of tipos) {
      await p.click(`#agregar [data-agregar="${tipo}"]`);
      toasts.push(await p.textContent('#toast'));
    }
    const c = await cfgPagina(p);
    assert.equal(c.widgets.length, 15);
    assert.equal(await p.locator('#widgets .tarjeta-widget').count(), 15);
    assert.equal(await p.locator('#minimapa .mini').count(), 15);
    const nuevos = c.widgets.slice(1);
    assert.deepEqual(nuevos.map((w) => w.tipo), tipos);
    // El primero va al hueco más cercano a (0, 0), bajo el reloj; los que no caben, ocultos.
    assert.deepEqual([nuevos[0].x, nuevos[0].y, nuevos[0].w, nuevos[0].h], [0, 3, 4, 8]);
    const vis = c.widgets.filter((w) => w.visible);
    for (let i = 0; i < vis.length; i++) {
      for (let j = i + 1; j < vis.length; j++) {
        const [a, b] = [vis[i], vis[j]];
        assert.ok(!(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h), a.id + ' y ' + b.id + ' se solapan');
      }
      assert.ok(vis[i].x + vis[i].w <= 16 && vis[i].y + vis[i].h <= 11, vis[i].id + ' se sale');
    }
    const ocultos = nuevos.filter((w) => !w.visible);
    assert.ok(ocultos.length >= 1, 'con 14 cuadros la rejilla se llena');
    nuevos.forEach((w, i) => assert.equal(toasts[i], w.visible ? 'Widget agregado en el primer espacio libre: arrástralo a su sitio'
      : 'Widget agregado oculto: no hay espacio libre, achica otro cuadro y actívalo', w.tipo));
    assert.deepEqual(nuevos.find((w) => w.tipo === 'acceso'), Object.assign({}, nuevos.find((w) => w.tipo === 'acceso'),
      { nombre: 'Acceso directo', icono: '★', color: '#f7cb01', tipo_acceso: 'url', target: 'https://', w: 3, h: 2, opciones: {} }));
    assert.ok(nuevos.every((w) => /^[a-z_]+-\d{1,6}$/.test(w.id)), 'ids del tipo y un número');
    assert.equal(new Set(c.widgets.map((w) => w.id)).size, 15);
    // El último agregado queda a la vista.
    assert.ok(await p.evaluate(() => {
      const r = document.getElementById('widget-14').getBoundingClientRect();
      return r.top < innerHeight && r.bottom > 0;
    }));
    // Guardado tal cual: el programa lo devuelve igual.
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    // Unas opciones vacías no se escriben en el archivo.
    assert.deepEqual(leerArchivo().widgets, c.widgets.map((w) => {
      const x = Object.assign({}, w);
      if (x.opciones && Object.keys(x.opciones).length === 0) delete x.opciones;
      return x;
    }));
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('duplicar copia en profundidad al lado y eliminar pide confirmación', async () => {
    const acceso = widget('acc', 'acceso', 0, 0, 3, 2, { nombre: 'Notas', icono: 'N', args: ['--nueva'], opciones: { estilo: 'pildora', futura: { a: [1] } } });
    await ajustar([acceso, widget('reloj', 'reloj', 3, 0, 4, 3)]);
    const p = await abrirConfigurar(nav, servidor.url);
    await p.click('#widget-0 [data-duplicar]');
    let c = await cfgPagina(p);
    assert.deepEqual(c.widgets.map((w) => w.id.replace(/\d+$/, 'N')), ['acc', 'acc-copia-N', 'reloj']);
    const copia = c.widgets[1];
    assert.deepEqual(copia, Object.assign({}, acceso, { id: copia.id, nombre: 'Notas copia', x: 0, y: 2 }));
    assert.equal(await p.inputValue('#widget-1 [data-nombre]'), 'Notas copia');
    assert.equal(await p.inputValue('#widget-2 [data-nombre]'), 'reloj', 'las tarjetas siguientes corren un puesto');
    // La copia es independiente: tocar la suya no toca la original.
    await p.selectOption('#widget-1 select[data-op="estilo"]', 'icono');
    c = await cfgPagina(p);
    assert.deepEqual([c.widgets[0].opciones.estilo, c.widgets[1].opciones.estilo], ['pildora', 'icono']);

    p.respuestaDialogo = false;
    const dialogos = [];
    p.on('dialog', (d) => dialogos.push(d.message()));
    await p.click('#widget-1 [data-eliminar]');
    assert.equal((await cfgPagina(p)).widgets.length, 3, 'cancelado no borra');
    p.respuestaDialogo = true;
    await p.click('#widget-0 [data-eliminar]');
    assert.deepEqual(dialogos, ['¿Eliminar «Notas copia»?', '¿Eliminar «Notas»?']);
    c = await cfgPagina(p);
    assert.deepEqual(c.widgets.map((w) => w.id), [copia.id, 'reloj']);
    assert.equal(await p.locator('#minimapa .mini').count(), 2);
    await p.close();
  });

  it('visible, pasos y estilo de escena: reparación con el cuadro fijo, vuelta atrás y cajas vacías', async () => {
    const escena = widget('esc', 'escena', 12, 0, 4, 3, { opciones: { estilo: 'gaming', cajas: { 0: { l: 1, t: 2, w: 3, h: 4 } }, ocultas: [4], extras: [{ id: 'extra-1' }], otra: 7 } });
    await ajustar([widget('a', 'reloj', 0, 0, 4, 3), widget('b', 'clima', 4, 0, 4, 3), widget('oc', 'texto', 2, 0, 4, 3, { visible: false }), escena]);
    const p = await abrirConfigurar(nav, servidor.url);
    // Encender el oculto: se queda donde está y los otros se apartan.
    await p.check('#widget-2 [data-visible]');
    assert.deepEqual(await geometrias(p), [['a', 0, 3, 4, 3, true], ['b', 6, 0, 4, 3, true], ['oc', 2, 0, 4, 3, true], ['esc', 12, 0, 4, 3, true]]);
    assert.deepEqual(await p.locator('#widget-0 .paso-valor').allTextContents(), ['0', '3', '4', '3'], 'las tarjetas muestran lo movido');
    // + en el ancho pegado al borde derecho crece hacia la izquierda.
    await p.click('#widget-3 [data-paso="w"][data-delta="1"]');
    assert.deepEqual((await geometrias(p))[3], ['esc', 11, 0, 5, 3, true]);
    // Apagar no mueve nada.
    await p.uncheck('#widget-1 [data-visible]');
    assert.deepEqual((await geometrias(p))[1], ['b', 6, 0, 4, 3, false]);
    // Otro estilo de escena vacía sus cajas; el resto de opciones queda.
    await p.selectOption('#widget-3 select[data-op="estilo"]', 'hud');
    assert.deepEqual((await cfgPagina(p)).widgets[3].opciones, { estilo: 'hud', cajas: {}, ocultas: [], extras: [], otra: 7 });
    assert.deepEqual(p.errores, []);
    await p.close();

    // Sin sitio para encenderlo: vuelve a quedar oculto y lo dice.
    await ajustar([widget('lleno', 'reloj', 0, 0, 16, 11), widget('oc', 'texto', 0, 0, 4, 3, { visible: false })]);
    const q = await abrirConfigurar(nav, servidor.url);
    await q.click('#widget-1 [data-visible]');
    assert.equal(await textoToast(q), 'No hay espacio libre para mostrarlo: achica otro cuadro primero.');
    assert.deepEqual(await geometrias(q), [['lleno', 0, 0, 16, 11, true], ['oc', 0, 0, 4, 3, false]]);
    assert.equal(await q.isChecked('#widget-1 [data-visible]'), false);
    await q.click('#widget-0 [data-paso="h"][data-delta="-1"]');
    await q.click('#widget-1 [data-paso="x"][data-delta="1"]');
    assert.deepEqual(await geometrias(q), [['lleno', 0, 0, 16, 10, true], ['oc', 1, 0, 4, 3, false]], 'un oculto se mueve sin empujar');
    await q.close();
  });

  it('editar un acceso y guardar: config.json tiene lo que la página mostraba y el panel lo toma', async (t) => {
    const acceso = widget('acc', 'acceso', 0, 0, 3, 2, {
      nombre: 'Editor', icono: 'E', color: '#60a5fa', tipo_acceso: 'programa', target: 'C:\\viejo.exe', args: ['--perfil', 'casa'],
      opciones: { estilo: 'tarjeta', clave_futura: { lista: [1, 'dos'] } }
    });
    const acciones = widget('acc-rap', 'acciones', 3, 0, 4, 3, { opciones: { acciones: [] } });
    const sinOpciones = widget('reloj', 'reloj', 7, 0, 4, 3);
    await ajustar([acceso, acciones, sinOpciones]);
    const panel = await nav.pagina(1024, 768);
    await panel.goto(servidor.url);
    await panel.waitForFunction(() => document.body.innerText.includes('Editor'));

    // Una clave que este programa aún no conoce también debe volver.
    const p = await abrirConfigurar(nav, servidor.url, {
      antes: (pg) => pg.route('**/api/config', async (ruta) => {
        if (ruta.request().method() !== 'GET') return ruta.continue();
        const r = await ruta.fetch();
        const c = await r.json();
        c.clave_nueva = { de: 'una versión futura' };
        await ruta.fulfill({ response: r, json: c });
      })
    });
    assert.equal(await p.isChecked('#widget-2 [data-op="mostrar_fecha"]'), true, 'el defecto se muestra');
    assert.equal(await p.inputValue('#widget-0 [data-buscar]'), '');
    await p.fill('#widget-0 [data-nombre]', 'Editor <b>nuevo</b>');
    assert.equal(await p.textContent('#minimapa .mini .mini-nombre'), 'Editor <b>nuevo</b>', 'el nombre se escribe como texto');
    await p.fill('#widget-0 [data-directo="target"]', 'D:\\Editor\\editor.exe');
    await p.fill('#widget-0 [data-buscar]', ' editor.exe , ,Editor Pro.exe ');
    await p.selectOption('#widget-0 [data-directo="tipo_acceso"]', 'programa');
    await p.check('#widget-1 [data-accion="silencio"]');
    await p.check('#widget-1 [data-accion="bloquear"]');
    const vista = await cfgPagina(p);
    const envio = p.waitForRequest((r) => r.url().endsWith('/api/config') && r.method() === 'POST');
    await p.click('#btn-guardar');
    const cuerpo = JSON.parse((await envio).postData());
    assert.deepEqual(cuerpo.clave_nueva, { de: 'una versión futura' });
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    const inicio = Date.now();

    const g = leerArchivo();
    assert.deepEqual(g.widgets, vista.widgets);
    assert.deepEqual(g.widgets[0], Object.assign({}, acceso, { nombre: 'Editor <b>nuevo</b>', target: 'D:\\Editor\\editor.exe', buscar: ['editor.exe', 'Editor Pro.exe'] }),
      'args y la opción desconocida vuelven tal cual');
    assert.deepEqual(g.widgets[1].opciones.acciones, ['bloquear', 'silencio']);
    assert.deepEqual(g.widgets[2], sinOpciones, 'un cuadro sin tocar vuelve sin claves por defecto');

    // El panel lee los ajustes cada 8 s; el margen es para una máquina cargada.
    await panel.waitForFunction(() => document.body.innerText.includes('Editor <b>nuevo</b>'), null, { timeout: 12000 });
    const ms = Date.now() - inicio;
    t.diagnostic('el panel mostró el cambio ' + ms + ' ms después de guardar');
    await panel.close();
    await p.close();
  });

  it('PIN: el aviso de cambio tras la frase fija; dos cifras se rechazan sin guardar nada', async () => {
    await ajustar([widget('r', 'reloj', 0, 0, 4, 3)]);
    const p = await abrirConfigurar(nav, servidor.url);
    await p.fill('#g-pin', '1357');
    await p.click('#btn-guardar');
    assert.equal(await textoToast(p), 'Configuración guardada. El panel del iPad se actualiza solo. PIN cambiado: el iPad pedirá el PIN nuevo.');
    assert.equal(leerArchivo().pin, '1357');
    const antes = fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8');
    await p.fill('#g-titulo', 'Otro título');
    await p.fill('#g-pin', '12');
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('toast').textContent.startsWith('El PIN'));
    assert.equal(await p.textContent('#toast'), 'El PIN fijo debe tener 4 dígitos, o déjalo vacío.');
    assert.equal(fs.readFileSync(path.join(servidor.dir, 'config.json'), 'utf8'), antes);
    assert.equal(await estado(p), 'Cambios sin guardar');
    assert.equal((await servidor.pedir('GET', '/api/config')).json.titulo, 'ZUNEL VIZI');
    await p.close();
    await ajustar([]);
  });

  it('restablecer pide confirmación y vuelve al diseño de fábrica con el PIN y el puerto', async () => {
    await ajustar([widget('r', 'reloj', 0, 0, 4, 3)], { pin: '2468', titulo: 'Mi panel', tema: 'gaming' });
    const p = await abrirConfigurar(nav, servidor.url);
    const pedidos = [];
    p.on('request', (r) => { if (r.url().includes('/api/restablecer')) pedidos.push(r.postData()); });
    p.respuestaDialogo = false;
    await p.click('#btn-restablecer');
    await p.waitForTimeout(300);
    assert.deepEqual(pedidos, []);
    p.respuestaDialogo = true;
    await p.click('#btn-restablecer');
    await p.waitForFunction(() => document.getElementById('toast').textContent === 'Diseño restablecido');
    await p.waitForFunction(() => document.querySelectorAll('#minimapa .mini').length === 12);
    assert.deepEqual(pedidos, ['{}']);
    assert.equal(await p.inputValue('#g-titulo'), 'ZUNEL VIZI');
    assert.equal(await p.inputValue('#g-pin'), '2468');
    assert.equal(await p.inputValue('#g-puerto'), String(servidor.puerto));
    assert.equal(await p.textContent('#skins .elegida .skin-nombre'), 'ZUNEL grafito y dorado');
    await p.close();
    await ajustar([]);
  });

  it('una sección que falla deja las demás funcionando y muestra la zona de error', async () => {
    await ajustar([widget('r', 'reloj', 0, 0, 4, 3), widget('raro', 'medidor', 4, 0, 3, 3, { opciones: { estilo: 'espiral' } })]);
    const p = await abrirConfigurar(nav, servidor.url);
    const consola = [];
    p.on('console', (m) => consola.push(m.text()));
    await p.evaluate(() => {
      window.pintarSkins = function () { throw new Error('skins rotas'); };
      mostrarTodo();
    });
    const z = await p.textContent('#error-zona');
    assert.ok(z.startsWith('Error en la configuración: skins rotas (línea 0). '), z);
    assert.equal(await p.isVisible('#error-zona'), true);
    assert.ok(consola.some((t) => t.startsWith('Sección con error:')), consola.join('\n'));
    assert.equal(await p.inputValue('#g-titulo'), 'ZUNEL VIZI');
    assert.equal(await p.locator('#widgets .tarjeta-widget').count(), 2);
    // Un estilo guardado que la lista no tiene: ninguno elegido, y la clave sigue igual al guardar.
    assert.equal(await p.evaluate(() => document.querySelector('#widget-1 select[data-op="estilo"]').querySelector('option[selected]')), null);
    await p.fill('#widget-0 [data-nombre]', 'Sigue');
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    const g = leerArchivo();
    assert.deepEqual([g.widgets[0].nombre, g.widgets[1].opciones], ['Sigue', { estilo: 'espiral' }]);
    // Un error suelto de un guion también llega a la zona, con su línea.
    await p.addScriptTag({ content: 'setTimeout(function () { null.x; }, 0);' });
    await p.waitForFunction(() => /línea [1-9]/.test(document.getElementById('error-zona').textContent));
    await p.close();
  });

  it('en un teléfono: sin desplazamiento de lado, toques de 44 px y la barra nunca tapa lo que se edita', async () => {
    await cambiarConfig(servidor, (c) => { c.widgets = []; });
    const p = await abrirConfigurar(nav, servidor.url, { ancho: 390, alto: 844 });
    const r = await p.evaluate(() => {
      const chicos = [];
      document.querySelectorAll('#contenido button, #contenido a.btn, #contenido input, #contenido select, #contenido textarea, #contenido .check, #barra-guardar button, header button')
        .forEach((el) => {
          const b = el.getBoundingClientRect();
          if (el.type === 'checkbox' || b.width === 0) return;
          if (b.height < 44 || b.width < 44) chicos.push((el.id || el.className || el.tagName) + ' ' + Math.round(b.width) + 'x' + Math.round(b.height));
        });
      return { ancho: document.documentElement.scrollWidth, chicos };
    });
    assert.equal(r.ancho, 390);
    assert.deepEqual(r.chicos, []);
    // Un campo justo debajo de la barra, al enfocarlo, queda por encima de ella.
    for (const sel of ['#widget-6 [data-buscar]', '#g-pin']) {
      await p.evaluate((s) => {
        const el = document.querySelector(s);
        const barra = document.getElementById('barra-guardar').getBoundingClientRect();
        window.scrollBy(0, el.getBoundingClientRect().top - barra.top + 10);
      }, sel);
      await p.focus(sel);
      await p.waitForTimeout(100);
      const tapado = await p.evaluate((s) => document.querySelector(s).getBoundingClientRect().bottom >
        document.getElementById('barra-guardar').getBoundingClientRect().top, sel);
      assert.equal(tapado, false, sel);
    }
    // Pulsar el botón de guardar no mueve la página.
    const y = await p.evaluate(() => window.pageYOffset);
    await p.click('#btn-guardar');
    await p.waitForFunction(() => document.getElementById('estado-guardar').textContent === 'Guardado');
    assert.equal(await p.evaluate(() => window.pageYOffset), y);
    await p.close();
  });
});
