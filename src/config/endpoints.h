#pragma once
#include "server/http.h"

namespace zv {

Json configPublica();
Respuesta panel(const Peticion& r);
Respuesta obtenerConfig(const Peticion& r);
Respuesta guardarConfigHandler(const Peticion& r);
Respuesta restablecer(const Peticion& r);

}  // namespace zv
