#include "app/identidad.h"

#include <chrono>

#include "auth/auth.h"
#include "base/texto.h"
#include "base/version.h"
#include "http/cliente.h"
#include "sistema/sistema.h"

namespace zv {

namespace {

constexpr const char* kNombre = "ZUNEL Vizi";

const std::string& instancia() {
  static const std::string id = [] {
    std::uint8_t b[16] = {};
    // Sin azar no hay instancia que comparar: ninguna tableta se muda.
    return bytesAleatorios(b, sizeof b) ? hexMinusculas(b, sizeof b) : std::string();
  }();
  return id;
}

}  // namespace

Respuesta quien(const Peticion& r, std::int64_t puerto) {
  // La misma página que pregunta por su propio origen no es "otra dirección".
  bool mismo = igualesSinMayusculas(recortar(r.cabecera("Origin")), "http://" + std::string(recortar(r.cabecera("Host"))));
  if (r.tieneCabecera("Origin") && !mismo && origenDelPropioPC(r)) {
    Respuesta resp = jsonResp(200, mapa({{"instancia", instancia()}}));
    resp.poner("Access-Control-Allow-Origin", std::string(recortar(r.cabecera("Origin"))));
    resp.poner("Vary", "Origin");
    return resp;
  }
  if (!autorizado(r)) return errorResp(401, "sin_autorizar");
  std::string nombre = nombreLocal();
  std::string direccion = nombre.empty() ? "" : "http://" + nombre + ":" + std::to_string(puerto);
  return jsonResp(200, mapa({{"direccion_red", direccion},
                             {"instancia", instancia()},
                             {"nombre", kNombre},
                             {"version", kVersion}}));
}

bool contestaZunelVizi(std::int64_t puerto) {
  if (puerto < 1 || puerto > 65535) return false;
  // Una copia ocupada guardando contesta en nada; un programa que calla no retiene el arranque.
  auto r = pedirLocal(static_cast<unsigned short>(puerto), "/api/quien", std::chrono::seconds(3));
  if (!r || r->estado != 200) return false;
  auto j = leerJson(r->cuerpo);
  if (!j.ok() || !j.valor.is_object()) return false;
  auto nombre = j.valor.find("nombre");
  return nombre != j.valor.end() && nombre->is_string() && nombre->get<std::string>() == kNombre;
}

}  // namespace zv
