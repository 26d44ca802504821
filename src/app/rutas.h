#pragma once
// Donde se unen las partes: la tabla de rutas con los manejadores de cada una
// y lo que sigue a un guardado de ajustes.
#include "http/rutas.h"

namespace zv {

Rutas construirRutas();
// Lo que otras partes hacen tras un guardado de ajustes; una vez, antes de atender.
void conectarGuardado();

}  // namespace zv
