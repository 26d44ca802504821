#pragma once
// "/api/eventos": el panel recibe los ajustes, el estado del PC, el volumen y el
// tiempo por un solo flujo abierto en vez de preguntar cada pocos segundos.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "http/eventos.h"
#include "http/http.h"
#include "pc/plataforma.h"

namespace zv {

struct FuentesVivo {
  std::function<std::string()> panel;   // el cuerpo de "/api/panel"
  std::function<std::string()> estado;  // el de "/api/estado": lee el PC
  std::function<bool(const Peticion&)> permitido;  // si quien abrió el flujo aún puede oírlo
};

class EnVivo {
 public:
  static constexpr std::chrono::seconds kTic{3};
  static constexpr std::chrono::seconds kLatido{15};

  explicit EnVivo(FuentesVivo f);
  ~EnVivo();
  EnVivo(const EnVivo&) = delete;
  EnVivo& operator=(const EnVivo&) = delete;

  Respuesta atender(const Peticion& r);
  void publicar(std::string_view evento, std::string_view datos) { difusor_.publicar(evento, datos); }
  std::size_t oyentes() { return difusor_.oyentes(); }

 private:
  // El estado del PC de este tic: se lee una vez para todos los oyentes.
  std::string estadoDelTic();
  void correr();

  FuentesVivo f_;
  Difusor difusor_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool parar_ = false;
  std::string estado_;
  std::chrono::steady_clock::time_point leido_{};
  std::thread hilo_;
  std::unique_ptr<VigiaVolumen> vigia_;  // se va antes que lo demás

  friend std::shared_ptr<EnVivo> arrancarEnVivo();
};

// El de verdad: los ajustes, el tiempo y el volumen publican en él; el volumen se
// vigila mientras alguien escucha.
std::shared_ptr<EnVivo> arrancarEnVivo();

}  // namespace zv
