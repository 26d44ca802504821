#pragma once
// El control del PC que depende del sistema, con una implementación por sistema
// (plataforma_linux.cpp, plataforma_windows.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/control.h"

namespace zv {

// Las cinco operaciones que usan "/api/accion" y "/api/estado".
Resultado<std::string> ejecutarBoton(const Boton& b);
Resultado<std::string> accionRapida(std::string_view valor);
Error teclaMedia(std::string_view valor);
Error ajustarVolumen(std::int64_t nivel);
Json leerEstadoPC();

// Sus ayudantes.
std::string buscarPrograma(const std::vector<std::string>& nombres);
Error abrirConShell(const std::string& target);
double cpuPorcentaje();
FuncionesPC funcionesDelSistema();  // las de este sistema, sin `esperar`


}  // namespace zv
