#pragma once
// "/api/panel", "/api/config" y "/api/restablecer".
#include <functional>
#include <vector>

#include "config/config.h"
#include "http/http.h"

namespace zv {

// Lo que se lee del cuerpo de un guardado.
constexpr std::size_t kLimiteAjustes = 1 << 20;

Json configPublica();
Respuesta panel(const Peticion& r);
Respuesta obtenerConfig(const Peticion& r);
Respuesta guardarConfigHandler(const Peticion& r);
Respuesta restablecer(const Peticion& r);

// Lo que otras partes hacen tras guardar ajustes nuevos (vaciar el tiempo,
// poner el PIN en vigor); cada una puede añadir un aviso para el usuario.
// Quien arma el programa las pone, en orden, antes de atender.
using TrasGuardar = std::function<void(const Config& guardado, Json& avisos)>;
void ponerTrasGuardar(std::vector<TrasGuardar> pasos);

}  // namespace zv
