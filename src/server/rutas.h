#pragma once
#include <map>
#include <string>
#include <string_view>

#include "server/http.h"

namespace zv {

struct ArchivoWeb {
  const unsigned char* datos;
  std::size_t largo;
};
// Archivos de web/ metidos en el programa; nullptr si no está.
const ArchivoWeb* archivoWeb(std::string_view nombre);

Manejador servirArchivo(std::string nombre, std::string tipo);

// Una ruta exacta por camino; "/" recoge todo lo demás.
class Rutas {
 public:
  void agregar(std::string ruta, Manejador h);
  Respuesta atender(const Peticion& r) const;

 private:
  std::map<std::string, Manejador, std::less<>> exactas_;
};

Rutas construirRutas();

}  // namespace zv
