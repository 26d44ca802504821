#pragma once
// La tabla de rutas y los archivos de web/ metidos en el programa.
#include <functional>
#include <initializer_list>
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
  const unsigned char* comprimido;  // el mismo con gzip; nullptr si va siempre tal cual
  std::size_t largoComprimido;
  std::string_view etiqueta;  // sacada del contenido, sin comillas
};
// Archivos de web/ metidos en el programa; nullptr si no está.
const ArchivoWeb* archivoWeb(std::string_view nombre);

// Si la petición acepta gzip según "Accept-Encoding" (q=0 es que no).
bool aceptaGzip(const Peticion& p);
// Si "If-None-Match" nombra alguna de las etiquetas (sin comillas), o es "*".
bool coincideEtiqueta(std::string_view siNoCoincide, std::initializer_list<std::string_view> etiquetas);

// El archivo con su ETag; comprimido a quien lo acepta; 304 sin cuerpo si el cliente ya lo tiene.
Manejador servirArchivo(std::string nombre, std::string tipo);
// Igual, sin comprimir, y atiende "Range" de un solo trozo (206/416).
Manejador servirArchivoPorTrozos(std::string nombre, std::string tipo);

// Un rechazo que se da antes de cualquier manejador; nada: la petición sigue.
using Filtro = std::function<std::optional<Respuesta>(const Peticion&)>;

struct OpcionesRuta {
  // El manejador puede tardar (red, procesos, disco): el servidor lo corre fuera
  // de sus hilos de E/S.
  bool bloquea = false;
  std::size_t maxCuerpo = 0;  // lo que se guarda del cuerpo; 0: el tope del servidor
  Filtro guardia;             // con las cabeceras, antes de leer el cuerpo
};

// Una ruta exacta por camino; "/" recoge todo lo demás.
class Rutas {
 public:
  void agregar(std::string ruta, Manejador h, OpcionesRuta op);
  void agregar(std::string ruta, Manejador h, bool bloquea = false);
  void filtrar(Filtro f);
  // Filtros, método y guardia de la ruta: lo que se sabe sin el cuerpo.
  Previa previa(const Peticion& r) const;
  // La petición entera; pasa otra vez por `previa`, así vale también sin servidor.
  Respuesta atender(const Peticion& r) const;
  // Lo mismo para el servidor, que ya pasó esta petición por `previa` al leer sus cabeceras y guardó
  // solo el cuerpo que esta le dijo: los filtros no se repiten.
  Respuesta atenderTrasPrevia(const Peticion& r) const;
  bool bloquea(const Peticion& r) const;
  // Cabeceras que lleva toda respuesta de la tabla.
  static void rematar(Respuesta& r);

 private:
  struct Ruta {
    Manejador h;
    OpcionesRuta op;
  };
  const Ruta* buscar(const std::string& ruta) const;
  std::map<std::string, Ruta, std::less<>> exactas_;
  std::vector<Filtro> filtros_;
};

}  // namespace zv
