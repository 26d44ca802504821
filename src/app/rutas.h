#pragma once
// Donde se unen las partes: la tabla de rutas con los manejadores de cada una
// y lo que sigue a un guardado de ajustes.
#include <vector>

#include "config/endpoints.h"
#include "http/rutas.h"

namespace zv {

// `puerto`: el que se escucha, que puede no ser el guardado.
Rutas construirRutas(std::int64_t puerto);
// Lo que otras partes hacen tras un guardado de ajustes, y después `ademas`; una
// vez, antes de atender.
void conectarGuardado(std::vector<TrasGuardar> ademas = {});

}  // namespace zv
