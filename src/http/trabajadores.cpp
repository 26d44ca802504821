#include "http/trabajadores.h"

#include <utility>

namespace zv {

Trabajadores::Trabajadores(std::size_t maximo, std::chrono::milliseconds ocioso)
    : maximo_(maximo ? maximo : 1), ocioso_(ocioso) {}

Trabajadores::~Trabajadores() {
  std::deque<std::function<void()>> sinHacer;  // se sueltan fuera del candado
  {
    std::lock_guard lock(mu_);
    parado_ = true;
    sinHacer.swap(cola_);
  }
  hayTrabajo_.notify_all();
  // Con `parado_` ningún hilo toca ya las listas: se unen sin candado.
  for (auto& t : vivos_) t.join();
  for (auto& t : terminados_) t.join();
}

bool Trabajadores::encargar(std::function<void()> tarea) {
  std::vector<std::thread> unir;
  bool hecho = false;
  {
    std::unique_lock lock(mu_);
    if (parado_) return false;
    unir.swap(terminados_);
    cola_.push_back(std::move(tarea));
    if (esperando_ >= cola_.size() || vivos_.size() >= maximo_) {
      hecho = !vivos_.empty();
    } else {
      try {
        auto yo = vivos_.emplace(vivos_.end());
        try {
          // El hilo empieza pidiendo el candado: no mira `yo` hasta que esto acabe.
          *yo = std::thread([this, yo] { bucle(yo); });
        } catch (...) {
          vivos_.erase(yo);
          throw;
        }
      } catch (...) {
        // Sin hilo nuevo: lo hará uno de los que hay, si hay alguno.
      }
      hecho = !vivos_.empty();
    }
    if (!hecho) cola_.pop_back();
  }
  hayTrabajo_.notify_one();
  for (auto& t : unir) t.join();
  return hecho;
}

std::size_t Trabajadores::hilos() const {
  std::lock_guard lock(mu_);
  return vivos_.size();
}

void Trabajadores::bucle(std::list<std::thread>::iterator yo) {
  std::unique_lock lock(mu_);
  for (;;) {
    ++esperando_;
    bool hay = hayTrabajo_.wait_for(lock, ocioso_, [this] { return parado_ || !cola_.empty(); });
    --esperando_;
    if (parado_) return;
    if (!hay) {
      // Un rato sin nada que hacer: el hilo se va y deja su objeto para que otro lo una.
      terminados_.push_back(std::move(*yo));
      vivos_.erase(yo);
      return;
    }
    auto tarea = std::move(cola_.front());
    cola_.pop_front();
    lock.unlock();
    try {
      tarea();
    } catch (...) {
      // Ninguna excepción termina el hilo.
    }
    tarea = nullptr;  // lo que la tarea retenía se suelta fuera del candado
    lock.lock();
  }
}

}  // namespace zv
