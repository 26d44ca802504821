#pragma once
// La entrada que arranca el programa al iniciar sesión el usuario, sin permisos
// de administrador, con una implementación por sistema (arranque_linux.cpp,
// arranque_windows.cpp): en Windows el valor "ZUNEL Vizi" de la clave Run del
// usuario; en Linux el archivo zunel-vizi.desktop de su carpeta autostart.
#include <optional>
#include <string>

#include "base/error.h"

namespace zv {

// La opción con la que esa entrada arranca el programa.
inline constexpr const char* kOpcionSegundoPlano = "--segundo-plano";

// Lo que se guarda en la entrada para arrancar `programa` (su ruta completa) en
// segundo plano; un error si la ruta no se puede escribir ahí sin peligro.
Resultado<std::string> entradaArranque(const std::string& programa);
// Lo que hay ahora en la entrada; nada si no existe.
Resultado<std::optional<std::string>> leerEntradaArranque();
Error escribirEntradaArranque(const std::string& contenido);
// Quitar una entrada que no existe no es un fallo.
Error quitarEntradaArranque();

Error cambiarCarpetaActual(const std::string& carpeta);

}  // namespace zv
