// Cuerpos de "/api/login", "/api/config" y "/api/accion" por sus manejadores.
// La primera línea dice a cuál va el resto; sin ella lo decide el primer byte.
#include <cstdint>

#include "auth/tabletas.h"
#include "comun.h"
#include "config/endpoints.h"
#include "pc/api.h"

namespace {

zv::Peticion post(std::string ruta, std::string cuerpo) {
  zv::Peticion p;
  p.metodo = "POST";
  p.ruta = std::move(ruta);
  p.cuerpo = std::move(cuerpo);
  p.ipRemota = "192.168.1.7";
  p.cabeceras = {{"Host", "192.168.1.2:8765"}, {"Content-Type", "application/json"}};
  return p;
}

// Toda respuesta es JSON con su salto final; un error trae su código.
zv::Json respuestaValida(const zv::Respuesta& r) {
  EXIGIR(r.cabecera("Content-Type") == "application/json; charset=utf-8");
  std::string cuerpo(r.bytes());
  EXIGIR(!cuerpo.empty() && cuerpo.back() == '\n');
  EXIGIR(fuzz::esJson(cuerpo));
  zv::Json j = zv::Json::parse(cuerpo);
  EXIGIR(j.is_object());
  if (r.estado != 200) EXIGIR(j.contains("error") && j["error"].is_string());
  return j;
}

void accion(const std::string& cuerpo) {
  zv::Respuesta r = zv::accion(post("/api/accion", cuerpo));
  EXIGIR(r.estado == 200 || r.estado == 400);
  zv::Json j = respuestaValida(r);
  EXIGIR(j.contains("mensaje") && j["mensaje"].is_string());
}

void login(const std::string& cuerpo) {
  zv::Respuesta r = zv::login(post("/api/login", cuerpo));
  EXIGIR(r.estado == 200 || r.estado == 401);
  zv::Json j = respuestaValida(r);
  // Cada emparejamiento da un token propio, que entra desde ese momento.
  if (r.estado == 200) EXIGIR(j["token"].is_string() && zv::tabletaDeToken(j["token"].get<std::string>()));
}

void guardar(const std::string& cuerpo) {
  zv::Respuesta r = zv::guardarConfigHandler(post("/api/config", cuerpo));
  EXIGIR(r.estado == 200 || r.estado == 400);
  respuestaValida(r);
  if (r.estado != 200) return;

  // Lo guardado se lee igual por "/api/config" y "/api/panel" y desde config.json.
  zv::Peticion get = post("/api/config", "");
  get.metodo = "GET";
  zv::Respuesta leida = zv::obtenerConfig(get);
  respuestaValida(leida);
  auto deVuelta = zv::textoAConfig(leida.bytes());
  EXIGIR(deVuelta.ok());
  std::string a, b;
  EXIGIR(zv::escribirJson(zv::configAJson(deVuelta.valor), a));
  EXIGIR(zv::escribirJson(zv::configAJson(zv::copiaConfig()), b));
  EXIGIR(a == b);
  respuestaValida(zv::panel(get));

  // Cada acceso de los ajustes nuevos se pulsa, con el PC falso.
  int pulsados = 0;
  for (const auto& w : *deVuelta.valor.Widgets) {
    if (pulsados++ == 16) break;
    zv::Json pulsar = {{"accion", "boton"}, {"id", w.ID}};
    std::string t;
    EXIGIR(zv::escribirJson(pulsar, t));
    accion(t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::prepararEntorno();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  if (n == 0) return 0;
  std::string texto(reinterpret_cast<const char*>(datos), n);
  zv::Config base = fuzz::configBase();
  zv::instalarConfig([&](const zv::Config&) { return base; });
  zv::vaciarIntentos();
  zv::ponerPinActual("4321");

  std::string ruta;
  auto salto = texto.find('\n');
  if (texto.rfind("/api/", 0) == 0 && salto != std::string::npos) {
    ruta = texto.substr(0, salto);
    texto.erase(0, salto + 1);
  } else {
    static const char* rutas[] = {"/api/login", "/api/config", "/api/accion"};
    ruta = rutas[datos[0] % 3];
  }
  if (ruta == "/api/login") login(texto);
  else if (ruta == "/api/config") guardar(texto);
  else accion(texto);
  return 0;
}
