/*
 * Starts the program: configuration and secret come first, then the PIN is settled, the routes are
 * built, and the main thread listens and serves until that ends with exit code 1.
 */
#include <iostream>
#include <shared_mutex>
#include <string>

#include "auth/auth.h"
#include "config/config.h"
#include "pc/plataforma.h"
#include "server/consola.h"
#include "server/rutas.h"
#include "server/servidor.h"

using namespace zv;

namespace {

int salirSinAzar() {
  // Un PIN o un secreto adivinables dejarían entrar a cualquiera de la red.
  std::cout << "No se pudo obtener un número aleatorio seguro del sistema. "
               "ZUNEL Vizi no puede proteger el acceso y se cierra.\n";
  std::cout.flush();
  return 1;
}

}  // namespace

int main() {
  prepararConsola();
  cargarConfig();
  if (!cargarSecreto()) return salirSinAzar();

  std::int64_t puerto;
  std::string pin;
  {
    // Both values are copied under the shared lock, which ends with this block so that it is not
    // held while serving.
    std::shared_lock lock(cfgMu);
    puerto = cfg.Puerto;
    pin = cfg.PIN;
  }
  // A PIN that is not four characters long, such as an empty one, is replaced by a newly generated
  // one.
  if (pin.size() != 4) {
    auto nuevo = nuevoPIN();
    if (!nuevo) return salirSinAzar();
    pin = *nuevo;
  }
  ponerPinActual(pin);

  Rutas rutas = construirRutas();
  imprimirBanner(std::cout, puerto, pinActual(), ipsLocales());

  Servidor servidor;
  std::string error = servidor.escuchar(puerto);
  // Blocks here while serving; skipped when escuchar already returned an error text.
  if (error.empty()) error = servidor.servir([&rutas](const Peticion& r) { return rutas.atender(r); });
  imprimirFalloInicio(std::cout, error);
  std::string linea;
  std::getline(std::cin, linea);
  return 1;
}
