#pragma once
// Ayudas de las pruebas del control del PC: funciones del sistema que graban.
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pc/control.h"

namespace prueba {

// Cambia las funciones del sistema por otras que solo apuntan lo pedido.
class SistemaFalso {
 public:
  SistemaFalso() : antes_(zv::funcionesPC()) {
    auto& f = zv::funcionesPC();
    f.iniciarProceso = [this](const zv::Arranque& a) -> std::optional<zv::FalloArranque> {
      std::lock_guard lock(mu_);
      if (faltan.count(a.programa)) return zv::FalloArranque{a.programa + ": No such file or directory", true};
      if (rotos.count(a.programa)) return zv::FalloArranque{a.programa + ": Permission denied", false};
      arranques.push_back(a);
      return std::nullopt;
    };
    f.comandoApp = [this](int c) -> zv::Error {
      std::lock_guard lock(mu_);
      comandos.push_back(c);
      return std::nullopt;
    };
    f.pulsarTecla = [this](std::uint8_t t, std::uint32_t banderas) -> zv::Error {
      std::lock_guard lock(mu_);
      teclas.push_back("tecla " + std::to_string(t) + "/" + std::to_string(banderas));
      return std::nullopt;
    };
    f.esperar = [this](std::chrono::milliseconds ms) {
      std::lock_guard lock(mu_);
      teclas.push_back("espera " + std::to_string(ms.count()));
    };
  }
  ~SistemaFalso() { zv::funcionesPC() = antes_; }
  SistemaFalso(const SistemaFalso&) = delete;
  SistemaFalso& operator=(const SistemaFalso&) = delete;

  // Lo iniciado, como "programa arg1 arg2" con los argumentos entre corchetes.
  std::vector<std::string> lineas() const {
    std::vector<std::string> r;
    for (const auto& a : arranques) {
      std::string l = a.programa;
      for (const auto& x : a.args) l += " [" + x + "]";
      r.push_back(l);
    }
    return r;
  }

  std::set<std::string> faltan, rotos;
  std::vector<zv::Arranque> arranques;
  std::vector<int> comandos;
  std::vector<std::string> teclas;

 private:
  zv::FuncionesPC antes_;
  std::mutex mu_;
};

// Pone una variable de entorno durante la prueba y deja la anterior al salir.
class VariableTemporal {
 public:
  VariableTemporal(std::string nombre, const char* valor) : nombre_(std::move(nombre)) {
    if (const char* v = std::getenv(nombre_.c_str())) antes_ = v;
    if (valor) ::setenv(nombre_.c_str(), valor, 1);
    else ::unsetenv(nombre_.c_str());
  }
  ~VariableTemporal() {
    if (antes_) ::setenv(nombre_.c_str(), antes_->c_str(), 1);
    else ::unsetenv(nombre_.c_str());
  }
  VariableTemporal(const VariableTemporal&) = delete;
  VariableTemporal& operator=(const VariableTemporal&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> antes_;
};

}  // namespace prueba
