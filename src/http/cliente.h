#pragma once
// Una petición GET a un puerto de este mismo PC, con un plazo para todo el
// intercambio: la usa una copia del programa para saber quién tiene su puerto.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "http/http.h"

namespace zv {

// La respuesta de http://127.0.0.1:<puerto><ruta>; nada si no llegó entera a
// tiempo, o si su cuerpo pasa de `maxCuerpo`.
std::optional<Respuesta> pedirLocal(unsigned short puerto, const std::string& ruta, std::chrono::milliseconds plazo,
                                    std::size_t maxCuerpo = 64 * 1024);

}  // namespace zv
