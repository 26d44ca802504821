'use strict';
// Dos clientes que guardan ajustes sin parar y lo que config.json puede ser después de matar el programa.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { isDeepStrictEqual } = require('node:util');
const { peticion } = require('./servidor');

/* Un registro completo con su marca en cada tile: uno cortado o mezclado con otro se nota. */
function registro(puerto, marca) {
  const n = Number(marca.split('-').pop()) || 0;
  const widgets = [];
  for (let i = 0; i < 10 + n % 30; i++) {
    widgets.push({
      id: marca + '-' + i, tipo: 'texto', nombre: 'Nota ' + i + ' de ' + marca, visible: true,
      x: i % 4, y: i, w: 1, h: 1, opciones: { texto: marca + ' ' + 'x'.repeat(200) }
    });
  }
  return {
    puerto, pin: '', titulo: marca, tema: 'zunel', columnas: 4 + n % 29, filas: 3 + n % 22,
    ciudad: 'Lugar ' + marca, lat: 1.5, lon: -2.25, widgets
  };
}

/* Los nombres de los temporales que deja un guardado de `nombre` en `dir`. */
function temporales(dir, nombre) {
  return fs.readdirSync(dir).filter((f) => f.startsWith(nombre + '.tmp-'));
}

class Guardados {
  constructor(puerto) {
    this.puerto = puerto;
    this.ciclo = 0;
    this.respondidos = 0;
    this.fallidos = [];
    this.base('inicial-0');
  }

  /* El registro que está en el disco antes de empezar a guardar. */
  base(marca) {
    this.envios = [{ marca, enviado: 0, respondido: 0, ok: true }];
    this.reloj = 1;
  }

  empezar() {
    this.ciclo++;
    this.seguir = true;
    this.bucles = ['a', 'b'].map((c) => this.bucle(c));
  }

  async bucle(cliente) {
    for (let n = 0; this.seguir; n++) {
      const marca = cliente + this.ciclo + '-' + n;
      const e = { marca, enviado: ++this.reloj, respondido: null, ok: false };
      this.envios.push(e);
      let r;
      try {
        r = await peticion(this.puerto, 'POST', '/api/config', registro(this.puerto, marca));
      } catch (err) {
        return;  // el programa ya no está
      }
      e.respondido = ++this.reloj;
      e.ok = r.estado === 200;
      if (e.ok) this.respondidos++;
      else this.fallidos.push(marca + ': ' + r.estado + ' ' + r.texto);
    }
  }

  /* Guardados enviados que no tuvieron respuesta: los que el kill cortó. */
  enVuelo() { return this.envios.filter((e) => e.respondido === null).length; }

  async parar() {
    this.seguir = false;
    await Promise.all(this.bucles || []);
    this.bucles = [];
  }

  /**
   * config.json tiene que ser un registro entero, de los que estaban en juego, y no uno que un
   * guardado confirmado después ya había reemplazado. Devuelve { marca } o { motivo }.
   */
  comprobar(dir) {
    let j;
    try {
      j = JSON.parse(fs.readFileSync(path.join(dir, 'config.json'), 'utf8'));
    } catch (e) {
      return { motivo: 'config.json ilegible: ' + e.message };
    }
    const marca = String(j.titulo);
    const esperado = registro(this.puerto, marca);
    for (const k of Object.keys(esperado)) {
      if (!isDeepStrictEqual(j[k], esperado[k])) return { motivo: marca + ': el campo ' + k + ' no es el enviado' };
    }
    const e = this.envios.find((x) => x.marca === marca);
    if (!e) return { motivo: marca + ' no estaba en juego' };
    if (e.respondido !== null) {
      const despues = this.envios.find((x) => x.ok && x.enviado > e.respondido);
      if (despues) return { motivo: marca + ' ya lo había reemplazado ' + despues.marca };
    }
    return { marca };
  }

  /* Tras el kill: lo que hay en disco pasa a ser la base; uno roto se cambia por el inicial. Devuelve el motivo o null. */
  trasMatar(dir) {
    const r = this.comprobar(dir);
    if (r.marca) {
      this.base(r.marca);
      return null;
    }
    fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(registro(this.puerto, 'inicial-0')));
    this.base('inicial-0');
    return r.motivo;
  }
}

/* Lo que toda prueba de kills exige al final: nada roto, todo arrancó con lo del disco y sin temporales. */
function exigirCifras(c, g, muertes) {
  assert.deepStrictEqual(c.rotos, []);
  assert.deepStrictEqual(c.arranquesFallidos, []);
  assert.deepStrictEqual(c.conOtroRegistro, []);
  assert.deepStrictEqual(g.fallidos, []);
  assert.strictEqual(c.temporalesTrasArrancar, 0);
  assert.strictEqual(c.muertes, muertes);
}

module.exports = { Guardados, registro, temporales, exigirCifras };
