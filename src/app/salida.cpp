#include "app/salida.h"

#include <iostream>

#include "sistema/consola.h"

namespace zv {

namespace {

// Semanas sin ventana no pueden llenar la memoria de avisos.
constexpr std::size_t kMaxPosteriores = 200;

}  // namespace

Salida::Salida(bool conVentana) : conVentana_(conVentana), original_(std::cout.rdbuf(retenido_.rdbuf())) {}

Salida::~Salida() {
  std::lock_guard lock(mu_);
  if (estado_ == Estado::reteniendo && conVentana_) {
    soltar();
  } else if (estado_ == Estado::reteniendo) {
    std::cout.rdbuf(original_);
  }
  std::cout.flush();
}

void Salida::soltar() {
  std::cout.rdbuf(original_);
  abrirConsola();
  std::cout << retenido_.str() << std::flush;
  estado_ = Estado::abierta;
}

void Salida::abrir() {
  std::lock_guard lock(mu_);
  if (estado_ == Estado::reteniendo) soltar();
}

void Salida::descartar() {
  std::lock_guard lock(mu_);
  if (estado_ != Estado::reteniendo) return;
  std::cout.rdbuf(original_);
  estado_ = Estado::descartada;
}

void Salida::ocultar() {
  std::lock_guard lock(mu_);
  if (estado_ != Estado::reteniendo) return;
  std::cout.rdbuf(original_);
  previas_ = retenido_.str();
  estado_ = Estado::oculta;
}

void Salida::linea(std::string_view texto) {
  std::lock_guard lock(mu_);
  if (estado_ == Estado::oculta) {
    posteriores_.emplace_back(texto);
    if (posteriores_.size() > kMaxPosteriores) posteriores_.pop_front();
  } else if (estado_ != Estado::descartada) {
    std::cout << texto << '\n' << std::flush;
  }
}

void Salida::mostrarVentana(const std::function<void(std::ostream&)>& cartel) {
  std::lock_guard lock(mu_);
  if (estado_ == Estado::abierta) {
    abrirVentanaConsola();
    return;
  }
  if (estado_ != Estado::oculta || !abrirVentanaConsola()) return;
  std::cout << previas_;
  cartel(std::cout);
  for (const auto& l : posteriores_) std::cout << l << '\n';
  std::cout.flush();
  posteriores_.clear();
  estado_ = Estado::abierta;
}

}  // namespace zv
