/*
 * Runs the program from startup to exit: loads settings, secret and tablets, settles the PIN,
 * builds the routes, prints the banner and then listens and serves. The secret is loaded before
 * the tablets because their loader is told whether one already existed. It returns 1 when
 * randomness or the port fails, and 0 once serving ends.
 */
#include <iostream>
#include <string>

#include "app/consola.h"
#include "app/rutas.h"
#include "auth/auth.h"
#include "auth/tabletas.h"
#include "config/config.h"
#include "http/servidor.h"
#include "sistema/sistema.h"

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
  bool habiaSecreto = false;
  if (!cargarSecreto(&habiaSecreto)) return salirSinAzar();
  if (auto aviso = cargarTabletas(habiaSecreto)) std::cout << *aviso << "\n";

  Config inicial = copiaConfig();
  std::int64_t puerto = inicial.Puerto;
  std::string pin = inicial.PIN;
  if (!pinFijoValido(pin)) {
    std::cout << "El PIN fijo de config.json no son cuatro cifras; en esta sesión se usa uno al azar.\n";
    pin.clear();
  }
  if (pin.empty()) {
    auto nuevo = nuevoPIN();
    if (!nuevo) return salirSinAzar();
    pin = *nuevo;
  }
  // Has to precede the banner, which prints pinActual(), and the first login, which compares
  // against it.
  ponerPinActual(pin);

  conectarGuardado();
  Rutas rutas = construirRutas(puerto);
  imprimirBanner(std::cout, puerto, pinActual(), ipsLocales());

  Servidor servidor;
  Error error = servidor.escuchar(puerto);
  if (!error) {
    // The handlers hold rutas by reference; it is declared before servidor, so it is destroyed
    // after it.
    servidor.servir([&rutas](const Peticion& r) { return rutas.atender(r); },
                    [&rutas](const Peticion& r) { return rutas.bloquea(r); },
                    [&rutas](const Peticion& r) { return rutas.previa(r); });
    return 0;
  }
  imprimirFalloInicio(std::cout, *error);
  std::string linea;
  std::getline(std::cin, linea);
  return 1;
}
