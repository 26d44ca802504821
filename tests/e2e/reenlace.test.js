'use strict';
// Una página de internet que apunta su nombre a 127.0.0.1 (re-enlace de DNS) no manda en el PC, aunque el nombre
// empiece por el del equipo; el propio PC entra sin token por localhost, el bucle o su nombre solo.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { arrancarServidor, peticion } = require('../lib/servidor');

test('un nombre con dominio hacia 127.0.0.1 pide token; localhost, el bucle y el nombre solo no', async (t) => {
  const s = await arrancarServidor({ config: { pin: '4321' } });
  t.after(() => s.cerrar());
  const nombre = os.hostname().split('.')[0];
  const config = path.join(s.dir, 'config.json');
  const antes = fs.readFileSync(config, 'utf8');
  const codigo = (await s.pedir('GET', '/api/emparejar')).json.codigo;
  const ajeno = { Host: nombre + '.evil.example:' + s.puerto };

  const casos = [
    ['GET', '/api/emparejar', undefined, 403],
    ['GET', '/api/config', undefined, 401],
    ['POST', '/api/config', { pin: '1111', titulo: 'x' }, 401],
    ['POST', '/api/accion', { accion: 'boton', id: 'x' }, 401],
    ['POST', '/api/permitir_pin', undefined, 403],
    ['POST', '/api/tabletas', { desconectar_todas: true }, 401]
  ];
  for (const [metodo, ruta, cuerpo, estado] of casos) {
    const r = await s.pedir(metodo, ruta, cuerpo, ajeno);
    assert.strictEqual(r.estado, estado, metodo + ' ' + ruta + ': ' + r.texto);
    assert.ok(!r.texto.includes('4321') && !r.texto.includes(codigo), 'ni el PIN ni el código: ' + r.texto);
  }
  assert.strictEqual(fs.readFileSync(config, 'utf8'), antes);

  for (const [host, direccion] of [['localhost', '127.0.0.1'], ['127.0.0.1', '127.0.0.1'], ['[::1]', '::1'], [nombre, '127.0.0.1']]) {
    const r = await peticion(s.puerto, 'GET', '/api/emparejar', undefined, { Host: host + ':' + s.puerto }, direccion);
    assert.strictEqual(r.estado, 200, host);
    assert.strictEqual(r.json.pin, '4321', host);
  }
});
