#pragma once
// Eventos en vivo (text/event-stream): cada evento lleva un número de un solo
// contador y sale hacia todos los oyentes sin esperar a ninguno.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http.h"

namespace zv {

// "id: N", "event: E" y una línea "data: " por cada línea de `datos`.
std::string textoEvento(std::uint64_t id, std::string_view evento, std::string_view datos);

class Difusor {
 public:
  using Reloj = std::chrono::steady_clock;
  using Evento = std::pair<std::string, std::string>;  // nombre y datos

  // A todos los oyentes abiertos; los cerrados salen de la lista.
  void publicar(std::string_view evento, std::string_view datos);
  // Alta con sus primeros eventos: ningún otro evento se les adelanta. `vigente`
  // dice si el oyente aún puede escuchar; `revisar` cierra a quien ya no.
  void alta(std::shared_ptr<Oyente> o, const std::vector<Evento>& primeros, std::function<bool()> vigente = {});
  void revisar();
  std::size_t oyentes();
  // Una línea de comentario a quien lleva `silencio` sin recibir nada.
  void latir(Reloj::duration silencio);

 private:
  struct Entrada {
    std::weak_ptr<Oyente> oyente;
    Reloj::time_point ultimo;
    std::function<bool()> vigente;
  };
  void limpiar();  // con mu_ tomado

  std::mutex mu_;
  std::uint64_t id_ = 0;
  std::vector<Entrada> lista_;
};

}  // namespace zv
