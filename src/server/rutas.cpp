/*
 * Turns a request path into a response. construirRutas fills the table before serving starts, and
 * atender then only reads it, so connection threads can share one Rutas. Each response, refusals
 * included, leaves through the same header step at the end of atender.
 */
#include "server/rutas.h"

#include "auth/auth.h"
#include "config/endpoints.h"
#include "weather/clima.h"
#include "pc/api.h"

namespace zv {

Manejador servirArchivo(std::string nombre, std::string tipo) {
  return [nombre = std::move(nombre), tipo = std::move(tipo)](const Peticion&) {
    Respuesta r;
    const ArchivoWeb* a = archivoWeb(nombre);
    if (!a) {
      r.estado = 404;
      r.poner("Content-Type", "text/plain; charset=utf-8");
      r.cuerpo = "404 page not found\n";
      return r;
    }
    r.poner("Content-Type", tipo);
    r.poner("Cache-Control", "no-cache");
    // The explicit length keeps zero bytes, which PNG data contains.
    r.cuerpo.assign(reinterpret_cast<const char*>(a->datos), a->largo);
    return r;
  };
}

// Adding a path twice replaces the earlier handler.
void Rutas::agregar(std::string ruta, Manejador h) { exactas_[std::move(ruta)] = std::move(h); }

Respuesta Rutas::atender(const Peticion& r) const {
  // Checked before the lookup, so a refused request never reaches a handler.
  auto rechazo = rechazoOrigenAjeno(r);
  Respuesta resp;
  if (rechazo) {
    resp = std::move(*rechazo);
  } else {
    auto it = exactas_.find(r.ruta);
    // An unknown path falls back to "/": /foo gets index.html, and so does a mistyped /api/ path,
    // rather than a 404.
    if (it == exactas_.end()) it = exactas_.find("/");
    resp = it == exactas_.end() ? errorResp(404, "no_encontrado") : it->second(r);
  }
  resp.poner("X-Content-Type-Options", "nosniff");
  // El editor de escenas enmarca el panel desde el mismo origen; nadie más.
  if (resp.cabecera("Content-Type").rfind("text/html", 0) == 0) resp.poner("X-Frame-Options", "SAMEORIGIN");
  return resp;
}

Rutas construirRutas() {
  Rutas t;
  // Of the /api/ paths, login alone is registered without conAuth; the pages and images below are
  // not wrapped either.
  t.agregar("/api/login", login);
  t.agregar("/api/panel", conAuth(panel));
  t.agregar("/api/config", conAuth([](const Peticion& r) {
              return r.metodo == "POST" ? guardarConfigHandler(r) : obtenerConfig(r);
            }));
  t.agregar("/api/restablecer", conAuth(restablecer));
  t.agregar("/api/clima", conAuth(clima));
  t.agregar("/api/estado", conAuth(estado));
  t.agregar("/api/accion", conAuth(accion));
  t.agregar("/", servirArchivo("index.html", "text/html; charset=utf-8"));
  t.agregar("/configurar", servirArchivo("admin.html", "text/html; charset=utf-8"));
  t.agregar("/temas.css", servirArchivo("temas.css", "text/css; charset=utf-8"));
  t.agregar("/logo.png", servirArchivo("logo.png", "image/png"));
  t.agregar("/logo-vizi.png", servirArchivo("logo-vizi.png", "image/png"));
  return t;
}

}  // namespace zv
