#pragma once
// Los dos manejadores del control del PC: "/api/accion" y "/api/estado".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "http/http.h"

namespace zv {

// Lo que se lee del cuerpo de una acción.
constexpr std::size_t kLimiteAccion = 8192;

struct PeticionAccion {
  std::string Accion, ID, Valor;
  std::int64_t Nivel = 0;
};

// Un cuerpo roto, cortado por el límite o que no es objeto deja todo vacío.
PeticionAccion decodificarAccion(std::string_view cuerpo);

// El primer widget "acceso" con ese id, o la primera caja de una escena.
std::optional<Boton> buscarAcceso(const std::vector<Widget>& widgets, const std::string& id);

Respuesta accion(const Peticion& r);
Respuesta estado(const Peticion& r);

}  // namespace zv
