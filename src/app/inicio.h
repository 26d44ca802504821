#pragma once
// "abrir_al_iniciar": la entrada que arranca el programa al iniciar sesión en el
// PC sigue al ajuste.
#include "base/error.h"
#include "config/endpoints.h"

namespace zv {

// Deja la entrada como pide el ajuste: apuntando a este programa, o quitada.
// Una entrada que ya está como debe no se toca. El error, en español.
Error ajustarInicioDeSesion(bool abrir);
// El mismo ajuste tras cada guardado, partiendo de `enVigor`, el valor al arrancar.
// Con el ajuste apagado solo se quita la entrada al apagarlo: quien nunca lo
// encendió no ve tocada su carpeta ni su registro. Un fallo es un aviso de la
// respuesta, nunca un guardado fallido.
TrasGuardar pasoInicioDeSesion(bool enVigor);

}  // namespace zv
