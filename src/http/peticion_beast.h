#pragma once
// De una petición ya leída por Beast a `Peticion`: la usa el servidor y también
// las pruebas que pasan bytes crudos por el mismo analizador, sin socket.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include "http/http.h"

namespace zv {

// Decodes in a single pass: "a%2Fb" gives 2*16+15 = 47, a slash, and "%2541" gives "%41", not "A".
// A percent sign without two hex digits after it stays as it is.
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

// Cuerpo de petición para el analizador de Beast: guarda hasta `tope` bytes y
// lee el resto sin guardarlo ni copiarlo.
struct CuerpoAcotado {
  struct value_type {
    std::string datos;
    std::size_t tope = 0;
  };
  class reader {
   public:
    template <bool esPeticion, class Campos>
    reader(boost::beast::http::header<esPeticion, Campos>&, value_type& c) : c_(c) {}
    void init(const boost::optional<std::uint64_t>& largo, boost::beast::error_code& ec) {
      ec = {};
      // The declared length is only the client's word, so the memory reserved up front is capped
      // by tope.
      if (largo) c_.datos.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*largo, c_.tope)));
    }
    template <class Buffers>
    std::size_t put(const Buffers& trozos, boost::beast::error_code& ec) {
      ec = {};
      std::size_t n = 0;
      for (auto t : boost::beast::buffers_range_ref(trozos)) {
        n += t.size();
        // The inner min keeps the subtraction from wrapping below zero. With tope 10, 8 bytes
        // stored and a chunk of 5, 2 bytes are appended.
        std::size_t cabe = c_.tope - std::min(c_.tope, c_.datos.size());
        c_.datos.append(static_cast<const char*>(t.data()), std::min(cabe, t.size()));
      }
      // Reports the dropped bytes as consumed too, so the parser moves on through the body.
      return n;
    }
    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    // Held by reference, so a tope set after the reader is built still applies to the bytes that
    // come later.
    value_type& c_;
  };
};

// La IP del otro lado como la ven los manejadores: sin corchetes, y una IPv4 mapeada ya como IPv4.
inline std::string textoIP(const boost::asio::ip::address& direccion) {
  auto ip = direccion;
  if (ip.is_v6() && ip.to_v6().is_v4_mapped())
    ip = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6());
  return ip.to_string();
}

// `ipRemota` ya escrita por textoIP: una conexión la escribe una vez para todas sus peticiones.
template <class Req>
Peticion aPeticion(const Req& req, std::string cuerpo, const std::string& ipRemota, unsigned short puertoRemoto) {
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
  p.ipRemota = ipRemota;
  p.puertoRemoto = puertoRemoto;
  return p;
}

template <class Req>
Peticion aPeticion(const Req& req, std::string cuerpo, const boost::asio::ip::tcp::endpoint& remoto) {
  return aPeticion(req, std::move(cuerpo), textoIP(remoto.address()), remoto.port());
}

}  // namespace zv
