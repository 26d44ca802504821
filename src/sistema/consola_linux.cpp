// consola.h en Linux: la salida y la entrada estándar tal cual.
#include <iostream>
#include <string>

#include "sistema/consola.h"

namespace zv {

void abrirConsola() {}

bool abrirVentanaConsola() { return false; }

void esperarEnter() {
  std::string linea;
  std::getline(std::cin, linea);
}

void alCerrarConsola(std::function<void()>) {}

}  // namespace zv
