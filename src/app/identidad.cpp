#include "app/identidad.h"

#include <chrono>

#include "base/version.h"
#include "http/cliente.h"

namespace zv {

namespace {

constexpr const char* kNombre = "ZUNEL Vizi";

}  // namespace

Respuesta quien(const Peticion&) { return jsonResp(200, mapa({{"nombre", kNombre}, {"version", kVersion}})); }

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
