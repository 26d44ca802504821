// El cuerpo de un pronóstico, tal como lo daría el servicio del tiempo, por el
// manejador de "/api/clima".
#include <cstdint>

#include "comun.h"

namespace {

// Filled by each run and read by the fake source, which is installed just once; being a global,
// the lambda reaches the current input without a capture.
std::string cuerpo;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::prepararEntorno();
  zv::ponerFuenteClima({[](const zv::PedidoHttps&) {
                          zv::ResultadoHttps r;
                          // Imitates a capped download: with kTopeClima + 1 bytes the last one is
                          // dropped and cortado is true, while exactly kTopeClima bytes arrive
                          // whole and unmarked.
                          r.cuerpo = cuerpo.substr(0, zv::kTopeClima);
                          r.cortado = cuerpo.size() > zv::kTopeClima;
                          return r;
                        },
                        fuzz::ahoraFijo});
  zv::instalarConfig([](const zv::Config&) { return zv::configDefecto(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  cuerpo.assign(reinterpret_cast<const char*>(datos), n);
  // Without this, a forecast kept from an earlier input could answer, and the current bytes would
  // go unparsed.
  zv::vaciarCacheClima();
  zv::Peticion p;
  p.metodo = "GET";
  p.ruta = "/api/clima";
  zv::Respuesta r = zv::clima(p);
  EXIGIR(r.estado == 200 || r.estado == 502);
  EXIGIR(fuzz::esJson(r.cuerpo));
  zv::Json j = zv::Json::parse(r.cuerpo);
  if (r.estado == 502) {
    EXIGIR(j["error"] == "sin_clima");
    return 0;
  }
  for (const char* clave : {"ciudad", "temp", "humedad", "viento", "descripcion", "codigo", "horas"})
    EXIGIR(j.contains(clave));
  EXIGIR(j["horas"].is_array() && j["horas"].size() <= 6);
  // An empty "horas" passes, since only the entries that exist are checked.
  for (const auto& h : j["horas"]) EXIGIR(h.contains("hora") && h["hora"].is_string());

  // Lo guardado se sirve igual a la siguiente petición.
  zv::Respuesta otra = zv::clima(p);
  EXIGIR(otra.estado == 200 && otra.cuerpo == r.cuerpo);
  return 0;
}
