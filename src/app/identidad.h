#pragma once
// "/api/quien": una copia del programa reconoce a otra en su puerto por una firma
// fija (nombre y versión, nada secreto), y una tableta comprueba si otra
// dirección llega a este mismo proceso por su número de instancia, al azar en
// cada arranque.
#include <cstdint>

#include "http/http.h"

namespace zv {

// Desde otra página de este PC (la del panel en la IP), sin token: solo la
// instancia. Con token o desde el propio PC: también la firma y la dirección con nombre.
Respuesta quien(const Peticion& r, std::int64_t puerto);
// Si lo que escucha en ese puerto de este PC es ZUNEL Vizi, de cualquier carpeta.
bool contestaZunelVizi(std::int64_t puerto);

}  // namespace zv
