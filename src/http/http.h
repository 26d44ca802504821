#pragma once
// Petición y respuesta en forma simple: los manejadores son funciones de una a
// otra, sin saber nada del servidor que las transporta.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/texto.h"

namespace zv {

using Cabeceras = std::vector<std::pair<std::string, std::string>>;

struct Peticion {
  std::string metodo;
  std::string ruta;      // sin la consulta
  std::string consulta;  // lo que va tras "?"
  Cabeceras cabeceras;
  std::string cuerpo;
  std::string ipRemota;  // sin corchetes; una IPv4 mapeada llega ya como IPv4
  unsigned short puertoRemoto = 0;

  // Primer valor de la cabecera, sin mirar mayúsculas en el nombre; vacío si falta.
  std::string cabecera(std::string_view nombre) const;
  bool tieneCabecera(std::string_view nombre) const;
  std::size_t cuantasCabeceras(std::string_view nombre) const;
  // Primera cookie con ese nombre; vacío si no hay.
  std::string cookie(std::string_view nombre) const;
};

// Un flujo de eventos abierto, visto desde quien publica. Desde cualquier hilo y
// sin esperar nunca: lo que no cabe en lo pendiente cierra el flujo.
class Oyente {
 public:
  virtual ~Oyente() = default;
  virtual void enviar(std::shared_ptr<const std::string> bytes) = 0;
  virtual bool abierto() const = 0;
  virtual void cerrar() = 0;
};

struct Respuesta {
  int estado = 200;
  Cabeceras cabeceras;
  std::string cuerpo;
  // Bytes que viven lo que el programa (los archivos metidos en él): se envían
  // sin copiarlos. Si no está vacío, manda sobre `cuerpo`.
  std::string_view fijo;
  // Si está, mantiene vivos los bytes de `fijo` mientras se envían.
  std::shared_ptr<const void> dueno;
  // Si está: tras la cabecera la respuesta queda abierta (text/event-stream) y el
  // servidor da a esta función el oyente de la conexión.
  std::function<void(std::shared_ptr<Oyente>)> flujo;

  std::string_view bytes() const { return fijo.empty() ? std::string_view(cuerpo) : fijo; }

  void poner(std::string nombre, std::string valor);
  std::string cabecera(std::string_view nombre) const;
};

using Manejador = std::function<Respuesta(const Peticion&)>;

// Lo que se decide con solo las cabeceras, antes de leer el cuerpo.
struct Previa {
  std::optional<Respuesta> rechazo;  // se responde esto y el cuerpo no se lee
  std::size_t maxCuerpo = 0;         // lo que se guarda del cuerpo; 0: el tope del servidor
};

// La única forma de responder con JSON: sin caché y con un salto de línea final.
Respuesta jsonResp(int codigo, const Json& v);
// Lo mismo con el JSON ya escrito por escribirJson, salto final incluido.
Respuesta jsonTexto(int codigo, std::string texto);
// Lo mismo con un texto que comparten muchas respuestas: se envía sin copiarlo.
Respuesta jsonCompartido(int codigo, std::shared_ptr<const void> dueno, std::string_view texto);
// {"error": codigo} o {"error": codigo, "mensaje": mensaje} si hay mensaje.
Respuesta errorResp(int estado, std::string_view codigo, std::string_view mensaje = {});

}  // namespace zv
