// bandeja.h en Linux: sin icono; los fallos de un arranque en segundo plano salen por la salida de errores.
#include <iostream>

#include "app/bandeja.h"

namespace zv {

struct Bandeja::Impl {};

bool hayBandeja() { return false; }

Bandeja::Bandeja(std::string, AccionesBandeja) {}
Bandeja::~Bandeja() = default;
void Bandeja::ponerConsejo(std::string) {}
void Bandeja::avisar(std::string, std::string, bool) {}
void Bandeja::esperarAviso(std::chrono::milliseconds) {}
void Bandeja::quitarIcono() {}

void avisarFalloSinVentana(const std::string&, const std::string& texto) { std::cerr << texto << std::endl; }

}  // namespace zv
