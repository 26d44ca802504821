#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zv {

// `nombreLocal`: "pc.local", o vacío si el PC no atiende por nombre.
void imprimirBanner(std::ostream& o, std::int64_t puerto, const std::string& pin, const std::vector<std::string>& ips,
                    const std::string& nombreLocal = "");
// Por qué no se pudo escuchar, en dos líneas; imprimirFalloInicio añade que se espera a Enter.
std::string textoFalloInicio(const std::string& error);
void imprimirFalloInicio(std::ostream& o, const std::string& error);

}  // namespace zv
