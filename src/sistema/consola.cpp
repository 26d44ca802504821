// La parte de sistema.h que es igual en todos los sistemas.
#include <cstdio>
#include <mutex>
#include <string>

#include "sistema/sistema.h"

namespace zv {

void escribirLineaConsola(std::string_view linea) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  std::string t(linea);
  t += '\n';
  std::fwrite(t.data(), 1, t.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zv
