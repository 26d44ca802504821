#pragma once
// Ayudantes de texto ASCII: las cabeceras HTTP, los nombres y los valores de JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

bool igualesSinMayusculas(std::string_view a, std::string_view b);
std::string minusculas(std::string_view s);
// Sin blancos ASCII (espacio, tabulador, saltos) a los lados.
std::string_view recortar(std::string_view s);
// Cada byte como dos cifras hexadecimales en minúscula, la alta primero.
std::string hexMinusculas(const std::uint8_t* p, std::size_t n);
bool esHexMinusculas(std::string_view s);

}  // namespace zv
