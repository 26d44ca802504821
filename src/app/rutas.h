#pragma once
// Donde se unen las partes: la tabla de rutas con los manejadores de cada una
// y lo que sigue a un guardado de ajustes.
#include <vector>

#include "config/endpoints.h"
#include "http/rutas.h"

namespace zv {

// `puerto`: el que se escucha, que puede no ser el guardado.
// `eventos`: el manejador de "/api/eventos"; sin él, la ruta no está.
Rutas construirRutas(std::int64_t puerto, Manejador eventos = {});
// Lo que otras partes hacen tras un guardado de ajustes, y después `ademas`; una
// vez, antes de atender.
void conectarGuardado(std::vector<TrasGuardar> ademas = {});

}  // namespace zv
