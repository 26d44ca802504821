#pragma once
// De una petición ya leída por Beast a `Peticion`: la usa el servidor y también
// las pruebas que pasan bytes crudos por el mismo analizador, sin socket.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "http/http.h"

namespace zv {

inline std::string decodificarPorcentajes(std::string_view s) {
  auto valor = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && valor(s[i + 1]) >= 0 && valor(s[i + 2]) >= 0) {
      r += static_cast<char>(valor(s[i + 1]) * 16 + valor(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

template <class Req>
Peticion aPeticion(const Req& req, std::string cuerpo, const boost::asio::ip::tcp::endpoint& remoto) {
  Peticion p;
  p.metodo = std::string(req.method_string());
  std::string_view destino(req.target().data(), req.target().size());
  p.cabeceras.reserve(16);
  for (const auto& campo : req) p.cabeceras.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
  // Forma absoluta ("GET http://pc:8765/api/panel"): manda su autoridad, no la cabecera Host.
  for (std::string_view esquema : {"http://", "https://"}) {
    if (destino.size() < esquema.size() || !igualesSinMayusculas(destino.substr(0, esquema.size()), esquema)) continue;
    destino.remove_prefix(esquema.size());
    auto fin = destino.find_first_of("/?#");
    std::string autoridad(destino.substr(0, fin));
    destino = fin == std::string_view::npos ? std::string_view("/") : destino.substr(fin);
    if (destino.front() != '/') destino = "/";  // "?x" sin ruta: la raíz
    std::erase_if(p.cabeceras, [](const auto& c) { return igualesSinMayusculas(c.first, "Host"); });
    p.cabeceras.emplace_back("Host", std::move(autoridad));
    break;
  }
  auto q = destino.find('?');
  p.ruta = decodificarPorcentajes(destino.substr(0, q));
  if (q != std::string_view::npos) p.consulta = std::string(destino.substr(q + 1));
  p.cuerpo = std::move(cuerpo);
  auto ip = remoto.address();
  if (ip.is_v6() && ip.to_v6().is_v4_mapped())
    ip = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6());
  p.ipRemota = ip.to_string();
  p.puertoRemoto = remoto.port();
  return p;
}

}  // namespace zv
