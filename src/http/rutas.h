#pragma once
// La tabla de rutas y los archivos de web/ metidos en el programa.
#include <functional>
#include <map>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "http/http.h"

namespace zv {

struct ArchivoWeb {
  const unsigned char* datos;
  std::size_t largo;
};
// Archivos de web/ metidos en el programa; nullptr si no está.
const ArchivoWeb* archivoWeb(std::string_view nombre);

Manejador servirArchivo(std::string nombre, std::string tipo);
// Igual, y atiende "Range" de un solo trozo (206/416).
Manejador servirArchivoPorTrozos(std::string nombre, std::string tipo);

// Un rechazo que se da antes de cualquier manejador; nada: la petición sigue.
using Filtro = std::function<std::optional<Respuesta>(const Peticion&)>;

// Una ruta exacta por camino; "/" recoge todo lo demás.
class Rutas {
 public:
  // `bloquea`: el manejador puede tardar (red, procesos, disco) y el servidor
  // lo corre fuera de sus hilos de E/S.
  void agregar(std::string ruta, Manejador h, bool bloquea = false);
  void filtrar(Filtro f);
  Respuesta atender(const Peticion& r) const;
  bool bloquea(const Peticion& r) const;

 private:
  struct Ruta {
    Manejador h;
    bool bloquea = false;
  };
  const Ruta* buscar(const std::string& ruta) const;
  std::map<std::string, Ruta, std::less<>> exactas_;
  std::vector<Filtro> filtros_;
};

}  // namespace zv
