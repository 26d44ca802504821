#include "weather/clima.h"

namespace zv {

std::mutex muClima;
std::string climaJSON;
std::chrono::system_clock::time_point climaHora;

void vaciarCacheClima() {
  std::lock_guard lock(muClima);
  climaJSON.clear();
  climaHora = {};
}

}  // namespace zv
