// Reglas de JSON: leer un valor, decodificar un registro sin mirar mayúsculas,
// escribir y volver a leer lo escrito.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comun.h"

using zv::Json;

namespace {

struct Registro {
  std::string texto;
  std::int64_t entero = 0;
  double real = 0;
  bool logico = false;
  std::vector<std::string> textos;
  Json libre;
};

// Lo escrito se vuelve a leer igual, con y sin sangrado.
void idaYVuelta(const Json& v) {
  for (bool sangrado : {false, true}) {
    std::string t;
    EXIGIR(zv::escribirJson(v, t, {.sangrado = sangrado}));
    EXIGIR(t.find_first_of("<>&") == std::string::npos);
    auto otra = zv::leerJson(t);
    EXIGIR(otra.ok());
    EXIGIR(otra.valor == v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view texto(reinterpret_cast<const char*>(datos), n);

  auto leido = zv::leerJson(texto);
  if (leido.ok()) {
    idaYVuelta(leido.valor);
    // Un mapa libre ordena claves y pasa números a double: también se escribe y se relee.
    idaYVuelta(zv::mapaLibre(leido.valor));

    zv::Decodificador d(leido.valor);
    Registro r;
    d.texto("texto", r.texto);
    d.entero("entero", r.entero);
    d.real("real", r.real);
    d.logico("logico", r.logico);
    d.textos("textos", r.textos);
    d.objetoLibre("libre", r.libre);
    EXIGIR(std::isfinite(r.real));
    EXIGIR(d.ok() || !d.primerFallo().empty() || !leido.valor.is_object());
    const Json* exacta = leido.valor.is_object() && leido.valor.contains("texto") ? &leido.valor["texto"] : nullptr;
    if (exacta && exacta->is_string()) EXIGIR(r.texto == exacta->get<std::string>());
  } else {
    EXIGIR(!leido.error->empty());
  }

  // Bytes cualesquiera como texto: se escriben como JSON válido y vuelven limpios.
  std::string escrito;
  EXIGIR(zv::escribirJson(Json(std::string(texto)), escrito));
  auto vuelta = zv::leerJson(escrito);
  EXIGIR(vuelta.ok() && vuelta.valor.is_string());
  EXIGIR(vuelta.valor.get<std::string>() == zv::utf8Valido(texto));
  EXIGIR(zv::utf8Valido(zv::utf8Valido(texto)) == zv::utf8Valido(texto));

  // Los primeros ocho bytes como double: la forma más corta vuelve al mismo número.
  if (n >= 8) {
    double d;
    std::memcpy(&d, datos, sizeof d);
    if (std::isfinite(d)) {
      std::string s = zv::numeroJS(d);
      auto num = zv::leerJson(s);
      EXIGIR(num.ok() && num.valor.is_number());
      EXIGIR(std::strtod(s.c_str(), nullptr) == d);
    }
  }
  return 0;
}
