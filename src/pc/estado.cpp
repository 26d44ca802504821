#include <shared_mutex>

#include "pc/api.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"

namespace zv {

Respuesta estado(const Peticion&) {
  Json e = leerEstadoPC();
  e["version"] = kVersion;
  {
    std::shared_lock lock(cfgMu);
    e["ciudad"] = cfg.Ciudad;
  }
  return jsonResp(200, mapaLibre(e));
}

}  // namespace zv
