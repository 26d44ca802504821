'use strict';
// "/api/tabletas" de mentira para las pruebas y las capturas: una lista que se puede cambiar y las respuestas del programa.

/* Tres tabletas vistas desde el 16 de diciembre de 2026 a las 22:00 UTC: esta misma, una con nombre y dirección hostiles y
   una sin dirección. */
const TABLETAS = [
  { id: '00000000000000aa', nombre: 'iPad', direccion: '192.168.1.40', primera_ms: Date.UTC(2026, 11, 3, 10, 0), ultima_ms: Date.UTC(2026, 11, 16, 21, 5), esta: true },
  { id: '00000000000000bb', nombre: '<img src=x onerror="window.__pwn=1">', direccion: '<b>10.0.0.9</b>', primera_ms: Date.UTC(2026, 11, 15, 8, 0), ultima_ms: Date.UTC(2026, 11, 15, 9, 12), esta: false },
  { id: '00000000000000cc', nombre: 'Teléfono de Ana', direccion: '', primera_ms: Date.UTC(2026, 8, 1, 18, 0), ultima_ms: Date.UTC(2026, 8, 1, 18, 30), esta: false }
];

/**
 * `lista` es lo que contesta GET; los POST desconectan como el programa (404 si ya no está) y quedan en `enviadas`.
 * Desconectada la tableta marcada como esta, sus peticiones siguientes reciben 401.
 */
function simularTabletas() {
  const sim = { lista: TABLETAS.map((t) => Object.assign({}, t)), pedidas: [], enviadas: [], sinSesion: false };
  const lista = () => ({ estado: 200, cuerpo: { tabletas: sim.lista } });
  sim.responder = (metodo, texto) => {
    sim.pedidas.push(metodo);
    if (sim.sinSesion) return { estado: 401, cuerpo: { error: 'sin_autorizar' } };
    if (metodo === 'GET') return lista();
    let c = null;
    try { c = JSON.parse(texto); } catch (e) { c = null; }
    sim.enviadas.push(c);
    if (c && c.desconectar_todas === true) {
      sim.sinSesion = sim.lista.some((t) => t.esta);
      sim.lista = [];
      return lista();
    }
    const i = sim.lista.findIndex((t) => c && t.id === c.desconectar);
    if (i < 0) return { estado: 404, cuerpo: { error: 'no_encontrada', mensaje: 'Esa tableta ya no está emparejada.' } };
    sim.sinSesion = sim.lista.splice(i, 1)[0].esta;
    return lista();
  };
  /* En Chromium, con page.route. */
  sim.instalar = (pagina) => pagina.route('**/api/tabletas', (route) => {
    const r = sim.responder(route.request().method(), route.request().postData());
    return route.fulfill({ status: r.estado, contentType: 'application/json; charset=utf-8', body: JSON.stringify(r.cuerpo) });
  });
  return sim;
}

module.exports = { TABLETAS, simularTabletas };
