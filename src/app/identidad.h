#pragma once
// Una copia del programa reconoce a otra en su puerto: "/api/quien" contesta una
// firma fija (nombre y versión, nada secreto) que otro programa no da.
#include <cstdint>

#include "http/http.h"

namespace zv {

Respuesta quien(const Peticion& r);
// Si lo que escucha en ese puerto de este PC es ZUNEL Vizi, de cualquier carpeta.
bool contestaZunelVizi(std::int64_t puerto);

}  // namespace zv
