#pragma once
// El respondedor de NOMBRE.local: comparte el puerto 5353 con el del sistema,
// sondea el nombre antes de tomarlo, lo anuncia, contesta por la interfaz por
// la que llegó cada pregunta, sigue los cambios de dirección y se despide al salir.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zv {

class RespondedorMdns {
 public:
  struct Opciones {
    std::function<void(std::string_view linea)> aviso;  // una línea para la consola
    std::chrono::milliseconds revisarInterfaces{2000};
  };
  explicit RespondedorMdns(Opciones op);
  ~RespondedorMdns();
  RespondedorMdns(const RespondedorMdns&) = delete;
  RespondedorMdns& operator=(const RespondedorMdns&) = delete;

  // Sin ".local". El de antes, si lo había, se despide.
  void usarNombre(const std::string& base);
  // "pc.local", o "pc-2.local" tras un choque; vacío si no se pudo atender el 5353.
  std::string nombre() const;
  // Vida 0 para todo lo anunciado, en cada interfaz; después ya no contesta.
  void despedirse();

 private:
  struct Estado;
  std::shared_ptr<Estado> e_;
};

}  // namespace zv
