#include "app/rutas.h"

#include <utility>

#include "auth/auth.h"
#include "config/endpoints.h"
#include "pc/api.h"
#include "weather/clima.h"

namespace zv {

void conectarGuardado() {
  ponerTrasGuardar({
      [](const Config&, Json&) { vaciarCacheClima(); },
      [](const Config& c, Json& avisos) {
        if (!c.PIN.empty() && c.PIN != pinActual()) {
          ponerPinActual(c.PIN);
          avisos.push_back("PIN cambiado: el iPad pedirá el PIN nuevo.");
        }
      },
  });
}

Rutas construirRutas(std::int64_t puerto) {
  Rutas t;
  t.filtrar(rechazoHostAjeno);
  t.filtrar(rechazoOrigenAjeno);
  // Los que escriben config.json, llaman al servicio del tiempo o arrancan
  // programas pueden tardar: el servidor los corre aparte.
  constexpr bool kBloquea = true;
  t.agregar("/api/login", login);
  t.agregar("/api/emparejar", emparejamiento(puerto));
  t.agregar("/api/panel", conAuth(panel));
  t.agregar("/api/config", conAuth([](const Peticion& r) {
              return r.metodo == "POST" ? guardarConfigHandler(r) : obtenerConfig(r);
            }), kBloquea);
  t.agregar("/api/restablecer", conAuth(restablecer), kBloquea);
  t.agregar("/api/clima", conAuth(clima), kBloquea);
  t.agregar("/api/estado", conAuth(estado));
  t.agregar("/api/accion", conAuth(accion), kBloquea);
  t.agregar("/", servirArchivo("index.html", "text/html; charset=utf-8"));
  t.agregar("/configurar", servirArchivo("admin.html", "text/html; charset=utf-8"));
  t.agregar("/temas.css", servirArchivo("temas.css", "text/css; charset=utf-8"));
  t.agregar("/logo.png", servirArchivo("logo.png", "image/png"));
  t.agregar("/logo-vizi.png", servirArchivo("logo-vizi.png", "image/png"));
  t.agregar("/pantalla.mp4", servirArchivoPorTrozos("pantalla.mp4", "video/mp4"));
  return t;
}

}  // namespace zv
