#pragma once
// Servidor HTTP/1.1 asíncrono: un io_context movido por pocos hilos, plazos
// absolutos de lectura y escritura, y un grupo acotado de trabajadores para
// los manejadores que pueden bloquear.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "http/http.h"

namespace zv {

struct OpcionesServidor {
  std::chrono::milliseconds lectura{15000};    // la petición entera, cuerpo incluido
  std::chrono::milliseconds escritura{30000};  // la respuesta entera
  std::chrono::milliseconds sinAvance{10000};  // una respuesta que nadie lee se cierra
  std::size_t maxCabecera = 16 * 1024;
  std::size_t maxCuerpo = 2 * 1024 * 1024;  // lo que se guarda; los manejadores leen menos
  std::size_t hilos = 0;                     // 0: la mitad de los núcleos, de uno a dos
  std::size_t trabajadores = 16;
  std::size_t maxConexiones = 0;  // 0: según el límite de descriptores del proceso
  std::size_t porDireccion = 64;  // por cliente (IPv6: por su /64); el bucle local no cuenta; 0: sin tope
  std::size_t flujosPorDireccion = 8;        // flujos de eventos por cliente; el más viejo deja su sitio
  std::size_t pendienteFlujo = 256 * 1024;   // lo que espera tras el evento en curso de un flujo; con eso, se cierra
};

// Dice si la petición puede bloquear (red, procesos, disco): entonces su
// manejador corre en un trabajador y no en un hilo de E/S.
using Bloquea = std::function<bool(const Peticion&)>;
// Con las cabeceras leídas (la petición aún sin cuerpo): un rechazo que sale sin
// leer el cuerpo, o cuánto cuerpo guardar.
using Previo = std::function<Previa(const Peticion&)>;

class Servidor {
 public:
  explicit Servidor(OpcionesServidor op = {});
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;

  // Escucha en todas las direcciones, IPv6 con IPv4 mapeada o solo IPv4 si no
  // hay IPv6.
  Error escuchar(std::int64_t puerto);
  unsigned short puerto() const;
  // Atiende hasta que `parar` lo detiene; vuelve cuando todo lo que arrancó terminó.
  void servir(Manejador h, Bloquea bloquea = {}, Previo previo = {});
  void parar();

  std::size_t conexiones() const;    // abiertas ahora, flujos incluidos
  std::size_t flujos() const;        // flujos de eventos abiertos ahora
  std::size_t maxConexiones() const;  // el tope en vigor

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace zv
