#pragma once
// La forma de los errores en todo el programa: un valor que el llamador mira,
// nunca una excepción. El texto es español que puede leer el usuario.
#include <optional>
#include <string>
#include <utility>

namespace zv {

// Nada si fue bien; si no, el texto del error.
using Error = std::optional<std::string>;

// Un valor, o el texto de por qué no lo hay.
template <class T>
struct Resultado {
  T valor{};
  Error error;
  bool ok() const { return !error; }
};

template <class T>
Resultado<T> exito(T valor) {
  return {std::move(valor), std::nullopt};
}
template <class T = std::string>
Resultado<T> falla(std::string error) {
  return {T{}, std::move(error)};
}

}  // namespace zv
