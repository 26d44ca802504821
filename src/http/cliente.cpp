#include "http/cliente.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace zv {

std::optional<Respuesta> pedirLocal(unsigned short puerto, const std::string& ruta, std::chrono::milliseconds plazo,
                                    std::size_t maxCuerpo) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  namespace http = beast::http;
  try {
    asio::io_context ioc;
    beast::tcp_stream s(ioc);
    // Un plazo absoluto para conectar, pedir y leer: quien calla no retiene a nadie.
    s.expires_after(plazo);
    http::request<http::empty_body> pedido{http::verb::get, ruta, 11};
    pedido.set(http::field::host, "127.0.0.1:" + std::to_string(puerto));
    pedido.set(http::field::connection, "close");
    beast::flat_buffer buf;
    http::response_parser<http::string_body> lector;
    lector.body_limit(maxCuerpo);
    lector.header_limit(16 * 1024);
    std::optional<Respuesta> r;
    s.async_connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), puerto), [&](beast::error_code ec) {
      if (ec) return;
      http::async_write(s, pedido, [&](beast::error_code ec, std::size_t) {
        if (ec) return;
        http::async_read(s, buf, lector, [&](beast::error_code ec, std::size_t) {
          if (ec) return;
          auto& m = lector.get();
          Respuesta x;
          x.estado = static_cast<int>(m.result_int());
          for (const auto& c : m) x.cabeceras.emplace_back(std::string(c.name_string()), std::string(c.value()));
          x.cuerpo = std::move(m.body());
          r = std::move(x);
        });
      });
    });
    ioc.run();
    return r;
  } catch (...) {
    // Sin memoria o sin sockets: como si nadie contestara.
    return std::nullopt;
  }
}

}  // namespace zv
