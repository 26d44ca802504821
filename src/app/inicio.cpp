#include "app/inicio.h"

#include <atomic>
#include <memory>

#include "sistema/arranque.h"
#include "sistema/sistema.h"

namespace zv {

Error ajustarInicioDeSesion(bool abrir) {
  if (!abrir) {
    if (Error e = quitarEntradaArranque()) return "No se pudo quitar el arranque al iniciar sesión: " + *e;
    return std::nullopt;
  }
  Error e;
  if (auto quiere = entradaArranque(rutaEjecutable()); !quiere.ok()) {
    e = quiere.error;
  } else if (auto hay = leerEntradaArranque(); hay.ok() && hay.valor == quiere.valor) {
    return std::nullopt;
  } else {
    // Si no se pudo leer, escribirla dice si de verdad no se puede.
    e = escribirEntradaArranque(quiere.valor);
  }
  if (e) return "No se pudo preparar el arranque al iniciar sesión: " + *e;
  return std::nullopt;
}

TrasGuardar pasoInicioDeSesion(bool enVigor) {
  auto antes = std::make_shared<std::atomic<bool>>(enVigor);
  return [antes](const Config& guardado, Json& avisos) {
    bool estaba = antes->exchange(guardado.AbrirAlIniciar);
    if (!guardado.AbrirAlIniciar && !estaba) return;
    if (Error e = ajustarInicioDeSesion(guardado.AbrirAlIniciar)) {
      avisos.push_back(*e);
      if (!guardado.AbrirAlIniciar) antes->store(true);  // el siguiente guardado lo vuelve a intentar
    }
  };
}

}  // namespace zv
