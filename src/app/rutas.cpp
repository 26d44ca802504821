#include "app/rutas.h"

#include <utility>

#include "app/identidad.h"
#include "auth/auth.h"
#include "auth/tabletas.h"
#include "config/endpoints.h"
#include "pc/api.h"
#include "weather/clima.h"

namespace zv {

void conectarGuardado(std::vector<TrasGuardar> ademas) {
  std::vector<TrasGuardar> pasos = {
      [](const Config&, Json&) { vaciarCacheClima(); },
      [](const Config& c, Json& avisos) {
        if (!c.PIN.empty() && c.PIN != pinActual()) {
          ponerPinActual(c.PIN);
          desconectarTodas();
          avisos.push_back("PIN cambiado: el iPad pedirá el PIN nuevo.");
        }
      },
  };
  for (auto& p : ademas) pasos.push_back(std::move(p));
  ponerTrasGuardar(std::move(pasos));
}

Rutas construirRutas(std::int64_t puerto, Manejador eventos) {
  Rutas t;
  t.filtrar(rechazoHostAjeno);
  t.filtrar(rechazoOrigenAjeno);
  // Cada ruta guarda del cuerpo solo lo que su manejador lee; las que piden token
  // rechazan sin él antes de leerlo. Las que escriben config.json, llaman al
  // servicio del tiempo o arrancan programas pueden tardar: van aparte.
  auto ruta = [&t](std::string camino, Manejador h, std::size_t maxCuerpo, bool conToken, bool bloquea) {
    OpcionesRuta op;
    op.bloquea = bloquea;
    op.maxCuerpo = maxCuerpo;
    if (conToken) {
      op.guardia = guardiaToken;
      h = conAuth(std::move(h));
    }
    t.agregar(std::move(camino), std::move(h), std::move(op));
  };
  constexpr std::size_t kPoco = 4096;
  // Un emparejamiento escribe tabletas.json.
  ruta("/api/login", login, kPoco, false, true);
  ruta("/api/emparejar", emparejamiento(puerto), kPoco, false, false);
  ruta("/api/permitir_pin", permitirPin, kPoco, false, false);
  ruta("/api/tabletas", tabletas, kPoco, true, true);
  ruta("/api/panel", panel, kPoco, true, false);
  ruta("/api/config", [](const Peticion& r) { return r.metodo == "POST" ? guardarConfigHandler(r) : obtenerConfig(r); },
       kLimiteAjustes, true, true);
  ruta("/api/restablecer", restablecer, kPoco, true, true);
  ruta("/api/clima", clima, kPoco, true, true);
  ruta("/api/estado", estado, kPoco, true, false);
  ruta("/api/accion", accion, kLimiteAccion, true, true);
  if (eventos) ruta("/api/eventos", std::move(eventos), kPoco, true, false);
  // Otra copia del programa pregunta quién tiene el puerto, y una tableta si
  // otra dirección llega a este mismo programa: sin token, con su propia guardia.
  ruta("/api/quien", [puerto](const Peticion& r) { return quien(r, puerto); }, kPoco, false, false);
  ruta("/api/mudanza", mudanza, kPoco, true, false);
  auto archivo = [&ruta](std::string camino, Manejador h) { ruta(std::move(camino), std::move(h), kPoco, false, false); };
  archivo("/", servirArchivo("index.html", "text/html; charset=utf-8"));
  archivo("/configurar", servirArchivo("admin.html", "text/html; charset=utf-8"));
  archivo("/temas.css", servirArchivo("temas.css", "text/css; charset=utf-8"));
  archivo("/logo.png", servirArchivo("logo.png", "image/png"));
  archivo("/logo-vizi.png", servirArchivo("logo-vizi.png", "image/png"));
  archivo("/pantalla.mp4", servirArchivoPorTrozos("pantalla.mp4", "video/mp4"));
  return t;
}

}  // namespace zv
