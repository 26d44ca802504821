#include "app/rutas.h"

#include <charconv>
#include <optional>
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

namespace {

// "bytes=A-B", "bytes=A-" o "bytes=-N" sobre un archivo de `largo` bytes: [desde, hasta] incluido. Nada si la
// cabecera no se entiende o pide varios trozos (va el archivo entero); {1, 0} si no hay nada que dar.
std::optional<std::pair<std::size_t, std::size_t>> rangoPedido(std::string_view r, std::size_t largo) {
  constexpr std::string_view kBytes = "bytes=";
  if (r.rfind(kBytes, 0) != 0 || r.find(',') != std::string_view::npos) return std::nullopt;
  r.remove_prefix(kBytes.size());
  auto guion = r.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  auto numero = [](std::string_view s) -> std::optional<std::size_t> {
    std::size_t v = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
    return v;
  };
  std::string_view a = r.substr(0, guion), b = r.substr(guion + 1);
  if (a.empty()) {
    auto n = numero(b);
    if (!n) return std::nullopt;
    if (*n == 0 || largo == 0) return std::pair<std::size_t, std::size_t>{1, 0};
    return std::pair{largo - std::min(*n, largo), largo - 1};
  }
  auto desde = numero(a);
  auto hasta = b.empty() ? desde : numero(b);
  if (!desde || !hasta || *hasta < *desde) return std::nullopt;
  if (*desde >= largo) return std::pair<std::size_t, std::size_t>{1, 0};
  return std::pair{*desde, b.empty() ? largo - 1 : std::min(*hasta, largo - 1)};
}

// El vídeo que mantiene encendida la pantalla. Safari pide los vídeos por trozos y no reproduce uno que no
// se pueda pedir así.
Respuesta servirVideo(const Peticion& p) {
  const ArchivoWeb* a = archivoWeb("pantalla.mp4");
  if (!a) return servirArchivo("pantalla.mp4", "video/mp4")(p);
  std::string_view todo(reinterpret_cast<const char*>(a->datos), a->largo);
  Respuesta r;
  r.poner("Content-Type", "video/mp4");
  r.poner("Cache-Control", "no-cache");
  r.poner("Accept-Ranges", "bytes");
  auto rango = rangoPedido(p.cabecera("Range"), todo.size());
  if (!rango) {
    r.cuerpo = todo;
    return r;
  }
  if (rango->first > rango->second) {
    r.estado = 416;
    r.poner("Content-Range", "bytes */" + std::to_string(todo.size()));
    return r;
  }
  r.estado = 206;
  r.poner("Content-Range", "bytes " + std::to_string(rango->first) + "-" + std::to_string(rango->second) + "/" +
                               std::to_string(todo.size()));
  r.cuerpo = todo.substr(rango->first, rango->second - rango->first + 1);
  return r;
}

}  // namespace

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
  t.agregar("/pantalla.mp4", servirVideo);
  return t;
}

}  // namespace zv
