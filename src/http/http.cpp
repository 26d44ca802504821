#include "http/http.h"

namespace zv {

std::string Peticion::cabecera(std::string_view nombre) const {
  for (const auto& [k, v] : cabeceras)
    if (igualesSinMayusculas(k, nombre)) return v;
  return {};
}

// Tells an absent header from one sent empty, which cabecera returns alike.
bool Peticion::tieneCabecera(std::string_view nombre) const {
  for (const auto& [k, v] : cabeceras)
    if (igualesSinMayusculas(k, nombre)) return true;
  return false;
}

std::size_t Peticion::cuantasCabeceras(std::string_view nombre) const {
  std::size_t n = 0;
  for (const auto& [k, v] : cabeceras)
    if (igualesSinMayusculas(k, nombre)) ++n;
  return n;
}

std::string Peticion::cookie(std::string_view nombre) const {
  for (const auto& [k, v] : cabeceras) {
    if (!igualesSinMayusculas(k, "Cookie")) continue;
    std::string_view resto = v;
    while (!resto.empty()) {
      auto fin = resto.find(';');
      // With no semicolon left, fin is npos and substr takes the rest, so the last pair needs no
      // special case.
      std::string_view par = recortar(resto.substr(0, fin));
      resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
      auto igual = par.find('=');
      if (igual == std::string_view::npos) continue;
      if (recortar(par.substr(0, igual)) != nombre) continue;
      std::string_view valor = recortar(par.substr(igual + 1));
      // Given sid="abc" this returns abc. The size test keeps a lone quote from counting as both
      // the opening and the closing one.
      if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
      return std::string(valor);
    }
  }
  return {};
}

// Replaces the first header of that name, keeping its spelling and place, or appends one;
// repeating a call adds no duplicate.
void Respuesta::poner(std::string nombre, std::string valor) {
  for (auto& [k, v] : cabeceras)
    if (igualesSinMayusculas(k, nombre)) {
      v = std::move(valor);
      return;
    }
  cabeceras.emplace_back(std::move(nombre), std::move(valor));
}

std::string Respuesta::cabecera(std::string_view nombre) const {
  for (const auto& [k, v] : cabeceras)
    if (igualesSinMayusculas(k, nombre)) return v;
  return {};
}

Respuesta jsonTexto(int codigo, std::string texto) {
  Respuesta r;
  r.estado = codigo;
  r.cabeceras.reserve(4);
  r.cabeceras.emplace_back("Content-Type", "application/json; charset=utf-8");
  r.cabeceras.emplace_back("Cache-Control", "no-store");
  r.cuerpo = std::move(texto);
  return r;
}

Respuesta jsonCompartido(int codigo, std::shared_ptr<const void> dueno, std::string_view texto) {
  Respuesta r = jsonTexto(codigo, {});
  r.fijo = texto;
  r.dueno = std::move(dueno);
  return r;
}

Respuesta jsonResp(int codigo, const Json& v) {
  std::string texto;
  if (!escribirJson(v, texto)) texto = "{}";  // un número no finito no llega nunca a una respuesta
  return jsonTexto(codigo, std::move(texto) + "\n");
}

Respuesta errorResp(int estado, std::string_view codigo, std::string_view mensaje) {
  if (mensaje.empty()) return jsonResp(estado, mapa({{"error", std::string(codigo)}}));
  return jsonResp(estado, mapa({{"error", std::string(codigo)}, {"mensaje", std::string(mensaje)}}));
}

}  // namespace zv
