'use strict';
// Editor de escenas en Chromium contra el programa real: la vista de escena en un marco, mover, cambiar de tamaño,
// quitar, recuperar y añadir cajas con mouse y dedo, la cosecha entre recargas y los tres botones de cierre.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { arrancarServidor } = require('../lib/servidor');
const { abrirChromium } = require('../lib/chromium');
const { widget, cambiarConfig, abrirPanel, cajasEscena, cerca } = require('../lib/panel');
const { abrirConfigurar, cfgPagina, arrastrarMouse, arrastrarDedo, textoToast, guardarCambios, abrirEditor, esperarMarco, cajaMarco } = require('../lib/configurar');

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
const opciones = (p, i) => p.evaluate((i) => JSON.stringify(cfg.widgets[i].opciones), i === undefined ? 1 : i);
const estadoEditor = (p) => p.evaluate(() => JSON.parse(JSON.stringify({ cajas: editor.cajas, ocultas: editor.ocultas, extras: editor.extras })));

/* Un reloj y una escena (índice 1) con lo que se pida; la orientación del panel, aparte. */
function ajustar(opcionesEscena, otros) {
  return cambiarConfig(servidor, (c) => {
    c.widgets = [widget('reloj', 'reloj', 0, 0, 4, 3, { visible: false }), widget('esc', 'escena', 0, 0, 16, 11, { forma: 'sin_fondo', opciones: opcionesEscena })];
    c.orientacion = 'auto';
    c.pin = '';
    Object.assign(c, otros || {});
  });
}

/* Arrastra la caja n: desde su centro (mover) o desde su tirador (tamaño), dx y dy en píxeles de la página. */
async function arrastrarCaja(p, n, dx, dy, op) {
  const o = op || {};
  const k = await cajaMarco(p, n);
  const x = o.tirador ? k.tirador[0] : k.x + k.ancho / 2;
  const y = o.tirador ? k.tirador[1] : k.y + Math.min(20, k.alto / 2);
  await (o.dedo ? arrastrarDedo : arrastrarMouse)(p, x, y, dx, dy);
  return k;
}

describe('editor de escenas', () => {
  it('se abre sobre la página con la escena del cuadro en un marco del mismo origen; Cancelar no toca nada', async () => {
    await ajustar({ estilo: 'hud', cajas: { 2: { l: 50, t: 50, w: 20, h: 20 } }, ocultas: [5], extras: [{ id: 'extra-7', tipo: 'texto', nombre: 'Nota', visible: false, l: 1, t: 1, w: 10, h: 10, opciones: { texto: 'x' } }], otra: 1 });
    const p = await abrirConfigurar(nav, servidor.url);
    assert.equal(await p.textContent('#widget-1 .escena-linea'), 'Cada cuadro de la escena se puede mover y redimensionar:');
    const antes = await opciones(p);
    await abrirEditor(p, 1);
    const r = await p.evaluate(() => {
      const capa = document.getElementById('editor-escena');
      const m = document.getElementById('ed-marco');
      const s = getComputedStyle(capa);
      const d = m.contentDocument;
      return {
        capa: [s.position, s.zIndex, s.backgroundColor, s.overflowY], titulo: capa.querySelector('.editor-titulo').textContent,
        pista: capa.querySelector('.editor-pista').textContent, orientacion: document.getElementById('ed-orientacion').textContent,
        tipos: Array.from(document.querySelectorAll('#ed-tipo option')).map((o) => o.value),
        pie: Array.from(capa.querySelectorAll('.editor-pie button')).map((b) => b.textContent),
        ocultas: document.getElementById('ed-ocultas').textContent,
        marco: [Math.round(m.getBoundingClientRect().height / innerHeight * 100), Math.round(m.getBoundingClientRect().width), getComputedStyle(m).borderTopColor],
        cajas: d.querySelectorAll('.escena > [data-caja]').length, tema: d.body.getAttribute('data-tema'),
        caja2: d.querySelector('[data-caja="2"]').style.left, oculta5: d.querySelector('[data-caja="5"]').style.display,
        extra: d.querySelector('[data-extra="extra-7"]').style.display,
        toast: Number(getComputedStyle(document.getElementById('toast')).zIndex) > Number(s.zIndex)
      };
    });
    // La caja 5 de "hud" se llama por su texto, con el valor que tenía al cargar.
    assert.match(r.ocultas, /^Cajas eliminadas:↩ Recuperar: DISCO (--|\d+ %)↩ Recuperar: Nota$/);
    delete r.ocultas;
    assert.deepEqual(r, {
      capa: ['fixed', '200', 'rgba(8, 10, 16, 0.94)', 'auto'], titulo: 'Editar cajas de la escena',
      pista: 'Arrastra para mover · círculo amarillo para el tamaño · × roja para eliminar. ' +
        'Con el teclado: flechas para mover la caja, Mayúsculas y flechas para su tamaño, Suprimir para quitarla, Esc para cancelar.', orientacion: 'Ver en vertical',
      tipos: ['hora_clima', 'reloj', 'clima', 'estado', 'medidor', 'grafica', 'acceso', 'multimedia', 'acciones', 'texto', 'calendario', 'recordatorios', 'dona'],
      pie: ['Restablecer escena', 'Cancelar', 'Guardar cajas'],
      marco: [72, 1024 - 28, 'rgb(247, 203, 1)'], cajas: 15, tema: 'hud', caja2: '50%', oculta5: 'none', extra: 'none', toast: true
    });
    // Mover, quitar y añadir, y luego Cancelar: las opciones quedan byte a byte como estaban.
    await arrastrarCaja(p, 0, 200, 80);
    await p.click('#ed-agregar');
    await esperarMarco(p);
    await p.mouse.click(...(await cajaMarco(p, 3)).cruz);
    assert.equal((await cajaMarco(p, 3)).visible, false);
    await p.click('#ed-orientacion');
    await esperarMarco(p);
    await p.click('#ed-cancelar');
    assert.equal(await p.locator('#editor-escena').count(), 0);
    assert.equal(await opciones(p), antes);
    assert.equal(await p.textContent('#estado-guardar'), 'Sin cambios');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('una caja llevada a la derecha del todo se para en 96 % y una achicada en 4 %, con mouse y con dedo', async () => {
    await ajustar({});
    const p = await abrirConfigurar(nav, servidor.url);
    await abrirEditor(p, 1);
    const k0 = await arrastrarCaja(p, 0, 3000, 0);
    const g0 = await cajaMarco(p, 0);
    assert.equal(g0.estilo[0], '96%');
    cerca(g0.pct[0], 96, 0.2, 'borde izquierdo');
    cerca(g0.pct[1], k0.pct[1], 0.2, 'no baja');
    await arrastrarCaja(p, 1, -3000, -3000, { tirador: true, dedo: true });
    const g1 = await cajaMarco(p, 1);
    assert.deepEqual(g1.estilo.slice(2), ['4%', '4%']);
    cerca(g1.pct[2], 4, 0.2, 'ancho');
    cerca(g1.pct[3], 4, 0.2, 'alto');
    // Agrandar con el dedo no tiene tope y la caja no se sale por arriba al moverla.
    await arrastrarCaja(p, 2, -200, -3000, { dedo: true });
    assert.equal((await cajaMarco(p, 2)).estilo[1], '0%');
    await p.click('#ed-guardar');
    assert.equal(await textoToast(p), 'Cajas guardadas: pulsa Guardar cambios para verlo en el iPad.');
    const o = JSON.parse(await opciones(p));
    assert.equal(o.cajas['0'].l, 96);
    assert.deepEqual([o.cajas['1'].w, o.cajas['1'].h], [4, 4]);
    assert.equal(o.cajas['2'].t, 0);
    assert.deepEqual(Object.keys(o.cajas), ['0', '1', '2'], 'solo las movidas');
    for (const g of Object.values(o.cajas)) for (const v of Object.values(g)) assert.equal(v, Math.round(v * 10) / 10, 'un decimal');
    assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');
    await p.close();
  });

  it('en vista vertical lo movido se guarda traspuesto; dos movimientos con un giro entre medias guardan el último lugar', async () => {
    await ajustar({ estilo: 'gaming' }, { orientacion: 'vertical' });
    const p = await abrirConfigurar(nav, servidor.url);
    await abrirEditor(p, 1);
    // El panel en vertical abre la vista vertical, más estrecha.
    const ancho = await p.evaluate(() => [document.getElementById('ed-orientacion').textContent, document.getElementById('ed-marco').getBoundingClientRect().width]);
    assert.equal(ancho[0], 'Ver en horizontal');
    cerca(ancho[1], (1024 - 28) * 0.54, 2, 'marco al 54 %');
    assert.ok((await p.evaluate(() => editor.doc.body.classList.contains('vertical'))));
    await arrastrarCaja(p, 7, 40, 60);
    const visto = (await cajaMarco(p, 7)).estilo.map(parseFloat);
    await p.click('#ed-guardar');
    const o = JSON.parse(await opciones(p));
    const r1 = (v) => Math.round(v * 10) / 10;
    assert.deepEqual(o.cajas['7'], { l: r1(visto[1]), t: r1(visto[0]), w: r1(visto[3]), h: r1(visto[2]) });

    // Otra vez: mover en horizontal, girar, mover de nuevo en vertical y guardar.
    await abrirEditor(p, 1);
    await p.click('#ed-orientacion');
    await esperarMarco(p);
    assert.equal(await p.textContent('#ed-orientacion'), 'Ver en vertical');
    await arrastrarCaja(p, 0, 150, 50);
    const primero = (await cajaMarco(p, 0)).estilo.map(parseFloat);
    await p.click('#ed-orientacion');
    await esperarMarco(p);
    // Tras recargar en vertical la caja está donde quedó, reflejada.
    const reflejada = await cajaMarco(p, 0);
    assert.deepEqual(reflejada.estilo.map(parseFloat), [r1(primero[1]), r1(primero[0]), r1(primero[3]), r1(primero[2])]);
    await arrastrarCaja(p, 0, 30, 90, { dedo: true });
    const ultimo = (await cajaMarco(p, 0)).estilo.map(parseFloat);
    await p.click('#ed-guardar');
    const o2 = JSON.parse(await opciones(p));
    assert.deepEqual(o2.cajas['0'], { l: r1(ultimo[1]), t: r1(ultimo[0]), w: r1(ultimo[3]), h: r1(ultimo[2]) });
    assert.deepEqual(o2.cajas['7'], o.cajas['7'], 'lo guardado antes sigue');
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('quitar y recuperar una caja de la escena y una añadida; añadir cajas de cada tipo', async () => {
    await ajustar({ estilo: 'gaming' });
    const p = await abrirConfigurar(nav, servidor.url);
    await abrirEditor(p, 1);
    // Una caja de la escena: se mueve, se quita y al recuperarla vuelve a su último lugar.
    await arrastrarCaja(p, 2, 40, 20);
    const lugar = (await cajaMarco(p, 2)).estilo;
    await p.mouse.click(...(await cajaMarco(p, 2)).cruz);
    assert.equal((await cajaMarco(p, 2)).visible, false);
    // La etiqueta es el texto de la caja en una línea (su subtítulo cambia con los datos en vivo), hasta 26 caracteres.
    const fila = await p.textContent('#ed-ocultas');
    assert.match(fila, /^Cajas eliminadas:↩ Recuperar: 💾 DISCO C: \S/);
    assert.ok(Array.from(fila.slice(30)).length <= 26, fila);
    assert.deepEqual((await estadoEditor(p)).ocultas, [2]);
    await p.click('#ed-ocultas [data-recuperar="0"]');
    await esperarMarco(p);
    assert.equal(await p.textContent('#ed-ocultas'), '');
    const vuelta = await cajaMarco(p, 2);
    assert.equal(vuelta.visible, true);
    assert.deepEqual(vuelta.estilo.map(parseFloat), lugar.map((v) => Math.round(parseFloat(v) * 10) / 10));

    // Una añadida (un reloj) se mueve con el dedo, se quita, se guarda quitada y se recupera al volver a abrir.
    await p.selectOption('#ed-tipo', 'reloj');
    await p.click('#ed-agregar');
    assert.equal(await textoToast(p), 'Caja agregada al centro: arrástrala a su sitio.');
    // Se ve (acaba de aparecer, con su transición) y por encima de la capa del editor.
    await p.waitForFunction(() => getComputedStyle(document.getElementById('toast')).opacity === '1');
    const encima = await p.evaluate(() => Number(getComputedStyle(document.getElementById('toast')).zIndex) >
      Number(getComputedStyle(document.getElementById('editor-escena')).zIndex));
    assert.ok(encima, 'el aviso se ve por encima del editor');
    await esperarMarco(p);
    await arrastrarCaja(p, 12, -100, 100, { dedo: true });
    await p.mouse.click(...(await cajaMarco(p, 12)).cruz);
    assert.equal((await cajaMarco(p, 12)).visible, false);
    assert.equal(await p.textContent('#ed-ocultas'), 'Cajas eliminadas:↩ Recuperar: Reloj');
    await p.click('#ed-guardar');
    const reloj = JSON.parse(await opciones(p)).extras[0];
    assert.deepEqual([reloj.tipo, reloj.nombre, reloj.visible], ['reloj', 'Reloj', false]);
    assert.ok(reloj.l < 38 && reloj.t > 34, 'se guardó movida: ' + JSON.stringify(reloj));
    await abrirEditor(p, 1);
    assert.equal(await p.textContent('#ed-ocultas'), 'Cajas eliminadas:↩ Recuperar: Reloj');
    await p.click('#ed-ocultas [data-recuperar="0"]');
    await esperarMarco(p);
    const r = await cajaMarco(p, 12);
    assert.deepEqual([r.visible, r.extra], [true, reloj.id]);
    assert.deepEqual(r.estilo.map(parseFloat), [reloj.l, reloj.t, reloj.w, reloj.h]);

    // Una de cada tipo: todas al centro, detrás de las de la escena y en el orden en que se añaden.
    const tipos = await p.evaluate(() => Array.from(document.querySelectorAll('#ed-tipo option')).map((o) => o.value));
    for (const tipo of tipos) {
      await p.selectOption('#ed-tipo', tipo);
      await p.click('#ed-agregar');
      await esperarMarco(p);
    }
    const s = await estadoEditor(p);
    assert.deepEqual(s.extras.map((x) => x.tipo), ['reloj'].concat(tipos));
    assert.equal(new Set(s.extras.map((x) => x.id)).size, tipos.length + 1);
    const marco = await p.evaluate(() => Array.from(editor.escena.children).map((c) => [c.getAttribute('data-caja'), c.getAttribute('data-extra'), c.textContent.length > 0]));
    assert.equal(marco.length, 12 + 1 + tipos.length);
    assert.deepEqual(marco.slice(12).map((m) => m[1]), s.extras.map((x) => x.id));
    assert.deepEqual(marco.map((m) => m[0]), marco.map((m, i) => String(i)));
    assert.deepEqual(await p.evaluate(() => editor.doc.querySelectorAll('.escena > .widget, .escena .error').length), 0);
    await p.click('#ed-guardar');
    const o = JSON.parse(await opciones(p));
    assert.equal(o.extras.length, tipos.length + 1);
    assert.equal(o.extras[0].visible, true);
    assert.deepEqual(p.errores, []);
    await p.close();
  });

  it('los botones de la escena no mandan nada al PC mientras se edita', async () => {
    await ajustar({ estilo: 'gaming', extras: [{ id: 'extra-1', tipo: 'acceso', nombre: 'Web', visible: true, l: 38, t: 34, w: 18, h: 20, tipo_acceso: 'url', target: 'https://x.example' }] });
    const p = await abrirConfigurar(nav, servidor.url);
    const acciones = [];
    p.on('request', (r) => { if (r.url().includes('/api/accion')) acciones.push(r.postData()); });
    await abrirEditor(p, 1);
    // La fila de abajo queda fija encima del marco: se baja la capa para que el botón quede a la vista.
    const boton = await p.evaluate(() => {
      const capa = document.getElementById('editor-escena');
      capa.scrollTop = capa.scrollHeight;
      const m = document.getElementById('ed-marco').getBoundingClientRect();
      const b = editor.doc.querySelector('[data-rapida="bloquear"]').getBoundingClientRect();
      const x = m.left + 2 + b.left + b.width / 2, y = m.top + 2 + b.top + b.height / 2;
      return [x, y, document.elementFromPoint(x, y).id];
    });
    assert.equal(boton[2], 'ed-marco', 'el clic llega al marco');
    await p.mouse.click(boton[0], boton[1]);
    const acc = await cajaMarco(p, 12);
    await p.mouse.click(acc.x + acc.ancho / 2, acc.y + acc.alto / 2);
    await p.waitForTimeout(300);
    assert.deepEqual(acciones, []);
    await p.close();
  });

  it('Restablecer escena vacía las cajas del cuadro; Guardar cajas y luego Guardar cambios: el panel enseña la caja donde se puso', async () => {
    await ajustar({ estilo: 'claro', cajas: { 4: { l: 1, t: 1, w: 10, h: 10 } }, ocultas: [2], extras: [{ id: 'extra-3', tipo: 'reloj', visible: true }] });
    const p = await abrirConfigurar(nav, servidor.url);
    await abrirEditor(p, 1);
    await p.click('#ed-restablecer');
    assert.equal(await textoToast(p), 'Escena restablecida: pulsa Guardar cambios para verlo en el iPad.');
    assert.equal(await p.locator('#editor-escena').count(), 0);
    const o = JSON.parse(await opciones(p));
    assert.deepEqual([o.estilo, o.cajas, o.ocultas, o.extras], ['claro', {}, [], []]);
    assert.equal(await p.textContent('#estado-guardar'), 'Cambios sin guardar');

    await abrirEditor(p, 1);
    await arrastrarCaja(p, 5, -150, 60);
    await p.click('#ed-guardar');
    const puesta = JSON.parse(await opciones(p)).cajas['5'];
    await guardarCambios(p);
    assert.deepEqual(leerArchivo().widgets[1].opciones.cajas, { 5: puesta });
    const panel = await abrirPanel(nav, servidor.url);
    const cajas = await cajasEscena(panel);
    assert.equal(cajas.length, 9);
    [puesta.l, puesta.t, puesta.w, puesta.h].forEach((v, i) => cerca(cajas[5].rect[i], v, 0.5, 'caja 5, ' + 'ltwh'[i]));
    assert.deepEqual(panel.errores, []);
    await panel.close();
    await p.close();
  });
});
