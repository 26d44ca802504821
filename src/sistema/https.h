#pragma once
// Cliente HTTPS mínimo: un GET con plazo para todo el intercambio y cuerpo con tope.
// Hay una implementación por sistema (libcurl en Linux, WinHTTP en Windows).
#include <chrono>
#include <cstddef>
#include <string>

namespace zv {

struct PedidoHttps {
  std::string url;  // solo https://
  std::chrono::milliseconds plazo{8000};  // conexión, envío, redirecciones, cabecera y cuerpo
  std::size_t topeCuerpo = 1 << 20;
  // Certificados de confianza en un archivo PEM; vacío: los del sistema. Solo lo
  // usa libcurl; las pruebas lo llenan para confiar en su propio certificado.
  std::string archivoCA;
};

enum class FalloHttps {
  ninguno,
  conexion,  // antes de llegar la cabecera de la respuesta final
  lectura,   // la cabecera llegó, pero el cuerpo no llegó entero a tiempo
};

struct ResultadoHttps {
  FalloHttps fallo = FalloHttps::ninguno;
  std::string cuerpo;   // a lo sumo topeCuerpo bytes
  bool cortado = false; // llegaron más bytes que el tope y se dejó de leer
  std::string detalle;  // texto del error del cliente, para diagnóstico
};

// Nunca lanza; no comprueba el estado HTTP de la respuesta.
ResultadoHttps obtenerHttps(const PedidoHttps& pedido);

}  // namespace zv
