#pragma once
// Reglas de JSON de todo el programa: una sola forma de leer y de escribir.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/texto.h"

namespace zv {

// Los objetos guardan el orden en que se crean: los registros van en orden de
// campos; los mapas se crean ya ordenados por bytes (ver `mapa`).
using Json = nlohmann::ordered_json;

// Decodifica un solo valor y descarta lo que venga detrás. Falla si hay un
// error de sintaxis o el texto se corta antes de cerrar el valor.
Resultado<Json> leerJson(std::string_view texto);

// Lo primero de `cuerpo` hasta `limite` bytes, como lo lee un lector con tope.
std::string_view hastaLimite(std::string_view cuerpo, std::size_t limite);

// Un mapa: claves en orden de bytes, a cualquier profundidad; los números pasan
// a double, como en un mapa libre.
Json mapaLibre(const Json& v);

// Mapa con claves ordenadas por bytes, para respuestas.
Json mapa(std::initializer_list<std::pair<const std::string, Json>> pares);

// Lee campos de un objeto a un registro. Una clave coincide exacta o, si no
// hay exacta, sin mirar mayúsculas. Un tipo equivocado deja el campo vacío y
// marca el fallo; null o ausente lo deja en cero sin fallo.
class Decodificador {
 public:
  explicit Decodificador(const Json& objeto);
  bool ok() const { return ok_; }
  void fallo(std::string_view clave) { marcar(clave); }
  // Clave del primer campo con tipo equivocado, para el texto del error.
  const std::string& primerFallo() const { return primerFallo_; }
  const Json* miembro(std::string_view clave) const;

  void texto(std::string_view clave, std::string& destino);
  void entero(std::string_view clave, std::int64_t& destino);
  void real(std::string_view clave, double& destino);
  void logico(std::string_view clave, bool& destino);
  void textos(std::string_view clave, std::vector<std::string>& destino);
  void objetoLibre(std::string_view clave, Json& destino);

  // Conversiones sueltas para elementos de listas.
  static bool comoTexto(const Json& v, std::string& destino);
  static bool comoEntero(const Json& v, std::int64_t& destino);

 private:
  void marcar(std::string_view clave);
  const Json& obj_;
  bool ok_;
  std::string primerFallo_;
};

struct OpcionesEscritura {
  bool sangrado = false;  // dos blancos por nivel, sin prefijo
};

// Escribe JSON: "<", ">", "&", U+2028 y U+2029 escapados; números como los
// imprime JavaScript (75, no 75.0). Devuelve false si hay un número no finito.
bool escribirJson(const Json& v, std::string& salida, OpcionesEscritura op = {});

// Número en la forma más corta que vuelve al mismo double, como JavaScript.
std::string numeroJS(double d);

// Texto con bytes UTF-8 no válidos cambiados por U+FFFD.
std::string utf8Valido(std::string_view s);

}  // namespace zv
