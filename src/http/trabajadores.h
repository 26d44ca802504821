#pragma once
// Un grupo acotado de hilos para lo que puede bloquear: nacen cuando llega trabajo
// y se van tras un rato sin él, así el programa en reposo no guarda hilos parados.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

class Trabajadores {
 public:
  explicit Trabajadores(std::size_t maximo, std::chrono::milliseconds ocioso = std::chrono::seconds(30));
  // Termina lo que se está haciendo; lo que aún esperaba turno no se hace.
  ~Trabajadores();
  Trabajadores(const Trabajadores&) = delete;
  Trabajadores& operator=(const Trabajadores&) = delete;

  // Falso si no queda ningún hilo que lo vaya a hacer (parado, o ninguno se pudo crear).
  bool encargar(std::function<void()> tarea);
  std::size_t hilos() const;

 private:
  void bucle(std::list<std::thread>::iterator yo);

  const std::size_t maximo_;
  const std::chrono::milliseconds ocioso_;
  mutable std::mutex mu_;
  std::condition_variable hayTrabajo_;
  std::deque<std::function<void()>> cola_;
  std::list<std::thread> vivos_;
  std::vector<std::thread> terminados_;  // ya salieron de su bucle; falta unirlos
  std::size_t esperando_ = 0;
  bool parado_ = false;
};

}  // namespace zv
