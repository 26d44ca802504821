#pragma once
// Caché del tiempo: la respuesta ya codificada y el momento en que se guardó.
#include <chrono>
#include <mutex>
#include <string>

namespace zv {

extern std::mutex muClima;
extern std::string climaJSON;  // vacío: no hay nada guardado
extern std::chrono::system_clock::time_point climaHora;

// Un guardado de ajustes la vacía: el lugar pudo cambiar.
void vaciarCacheClima();

}  // namespace zv
