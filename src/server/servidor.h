#pragma once
// Servidor HTTP/1.1: un hilo por conexión, con plazos absolutos de lectura y escritura.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/http.h"

namespace zv {

struct OpcionesServidor {
  std::chrono::milliseconds lectura{15000};    // la petición entera, cuerpo incluido
  std::chrono::milliseconds escritura{30000};  // la respuesta entera
  std::size_t maxCabecera = 16 * 1024;
  std::size_t maxCuerpo = 2 * 1024 * 1024;  // lo que se guarda; los manejadores leen menos
};

class Servidor {
 public:
  explicit Servidor(OpcionesServidor op = {});
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;

  // Escucha en todas las direcciones, IPv6 con IPv4 mapeada o solo IPv4 si no
  // hay IPv6. Devuelve el texto del error, vacío si todo fue bien.
  std::string escuchar(std::int64_t puerto);
  unsigned short puerto() const;
  // Atiende hasta que `parar` cierra la escucha; devuelve el error que la cortó.
  std::string servir(Manejador h);
  void parar();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zv
