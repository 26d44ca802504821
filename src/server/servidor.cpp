/*
 * Serves HTTP with blocking threads built on asynchronous Beast operations. escuchar opens the
 * acceptor, and servir then accepts sockets and hands each to a detached thread running
 * Conexion::atender. That loop reads a request, converts it with aPeticion, calls the handler and
 * writes what aRespuesta builds, until the connection should close. Each connection owns its
 * io_context, so threads share no I/O state. The parado flag is what links parar to the accept
 * loop.
 */
#include "server/servidor.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

#include "pc/plataforma.h"

namespace zv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct Servidor::Impl {
  OpcionesServidor op;
  asio::io_context ioc;
  tcp::acceptor aceptor{ioc};
  std::atomic<bool> parado{false};
};

Servidor::Servidor(OpcionesServidor op) : impl_(std::make_unique<Impl>()) { impl_->op = op; }
// Calling this after an explicit parar is harmless, because parar acts only once.
Servidor::~Servidor() { parar(); }

namespace {

std::string decodificarPorcentajes(std::string_view s) {
  auto valor = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Decodes only when two hex digits follow: "%41" becomes "A" (4 * 16 + 1 = 65), while "%4" or
    // "%zz" stays as written.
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
Peticion aPeticion(const Req& req, std::string cuerpo, const tcp::endpoint& remoto) {
  Peticion p;
  p.metodo = std::string(req.method_string());
  std::string_view destino(req.target().data(), req.target().size());
  // The query is split off before decoding, so an encoded %3F stays part of the path. For
  // /a%20b?x=%31, ruta is "/a b" and consulta stays "x=%31".
  auto q = destino.find('?');
  p.ruta = decodificarPorcentajes(destino.substr(0, q));
  if (q != std::string_view::npos) p.consulta = std::string(destino.substr(q + 1));
  for (const auto& campo : req) p.cabeceras.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
  p.cuerpo = std::move(cuerpo);
  auto ip = remoto.address();
  if (ip.is_v6() && ip.to_v6().is_v4_mapped()) ip = asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
  p.ipRemota = ip.to_string();
  p.puertoRemoto = remoto.port();
  return p;
}

template <class Req>
http::response<http::string_body> aRespuesta(Respuesta&& r, const Req& req) {
  http::response<http::string_body> res{static_cast<http::status>(r.estado), req.version()};
  // insert, unlike set, keeps repeated headers with the same name.
  for (auto& [k, v] : r.cabeceras) res.insert(k, v);
  res.body() = std::move(r.cuerpo);
  res.keep_alive(req.keep_alive());
  // Must run while the body is still present, since it computes Content-Length from it; the HEAD
  // case clears the body only afterwards.
  res.prepare_payload();
  if (req.method() == http::verb::head) res.body().clear();  // la longitud queda en la cabecera
  return res;
}

class Conexion {
 public:
  Conexion(std::unique_ptr<asio::io_context> ioc, tcp::socket s, Manejador h, OpcionesServidor op)
      : ioc_(std::move(ioc)), stream_(std::move(s)), h_(std::move(h)), op_(op) {}

  void atender() {
    beast::error_code ec;
    tcp::endpoint remoto = stream_.socket().remote_endpoint(ec);
    if (ec) return;
    for (;;) {
      // The parser is new for each request, but buf_ is kept because it may already hold bytes of
      // the next one.
      http::request_parser<http::buffer_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(op_.maxCabecera));
      parser.body_limit((std::numeric_limits<std::uint64_t>::max)());  // lo que pase del tope se descarta
      // Not renewed between header and body reads, so a client sending a byte at a time still runs
      // out of time.
      stream_.expires_after(op_.lectura);  // plazo absoluto para la petición entera
      ec = esperar([&](auto fin) { http::async_read_header(stream_, buf_, parser, fin); });
      std::string cuerpo;
      if (!ec) ec = leerCuerpo(parser, cuerpo);
      // Only HTTP parsing errors get an answer. Timeouts, socket errors and a client that closed
      // the connection or stopped midway just end the loop.
      if (ec) {
        if (ec == http::error::header_limit) responderError(431, "Cabeceras demasiado grandes");
        else if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
                 ec != http::error::end_of_stream && ec != http::error::partial_message)
          responderError(400, "Petición mal formada");
        break;
      }
      const auto& req = parser.get();
      Respuesta r;
      // An exception escaping a detached thread would end the whole process, so it becomes a 500
      // here.
      try {
        r = h_(aPeticion(req, std::move(cuerpo), remoto));
      } catch (...) {
        r = errorResp(500, "interno", "Error interno del servidor.");
      }
      auto res = aRespuesta(std::move(r), req);
      stream_.expires_after(op_.escritura);
      ec = esperar([&](auto fin) { http::async_write(stream_, res, fin); });
      if (ec || !res.keep_alive()) break;
    }
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

 private:
  // Guarda hasta maxCuerpo bytes y lee el resto sin guardarlo: un cuerpo enorme
  // llega al manejador cortado, como cuando él lee con su propio tope.
  beast::error_code leerCuerpo(http::request_parser<http::buffer_body>& parser, std::string& cuerpo) {
    // A client that sent this header may hold back its body until it sees the 100 response; the
    // wait counts against the read deadline.
    if (parser.get()[http::field::expect] == "100-continue" && !parser.is_done()) {
      http::response<http::empty_body> sigue{http::status::continue_, 11};
      beast::error_code ec = esperar([&](auto fin) { http::async_write(stream_, sigue, fin); });
      if (ec) return ec;
    }
    char trozo[16384];
    while (!parser.is_done()) {
      parser.get().body().data = trozo;
      parser.get().body().size = sizeof trozo;
      beast::error_code ec = esperar([&](auto fin) { http::async_read(stream_, buf_, parser, fin); });
      // need_buffer only means trozo is full, so the loop goes on with the buffer reset.
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return ec;
      // The parser leaves the unused space in size: if 384 remains of 16384, 16000 bytes were
      // read.
      std::size_t n = sizeof trozo - parser.get().body().size;
      if (cuerpo.size() < op_.maxCuerpo) cuerpo.append(trozo, std::min(n, op_.maxCuerpo - cuerpo.size()));
    }
    return {};
  }

  // Makes an asynchronous operation look blocking, which is how the tcp_stream deadlines take
  // effect, as they do not apply to synchronous calls. run returns once the handler has fired and
  // leaves the context stopped, hence the restart before each use.
  template <class Iniciar>
  beast::error_code esperar(Iniciar iniciar) {
    beast::error_code resultado;
    iniciar([&](beast::error_code e, std::size_t) { resultado = e; });
    ioc_->restart();
    ioc_->run();
    return resultado;
  }

  void responderError(int estado, const char* texto) {
    http::response<http::string_body> res{static_cast<http::status>(estado), 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::connection, "close");
    res.set("X-Content-Type-Options", "nosniff");
    res.body() = std::string(texto) + "\n";
    res.prepare_payload();
    stream_.expires_after(op_.escritura);
    (void)esperar([&](auto fin) { http::async_write(stream_, res, fin); });
  }

  // Declared before stream_ so that it is destroyed after it; the socket refers to this context.
  std::unique_ptr<asio::io_context> ioc_;
  beast::tcp_stream stream_;
  beast::flat_buffer buf_;
  Manejador h_;
  OpcionesServidor op_;
};

}  // namespace

std::string Servidor::escuchar(std::int64_t puerto) {
  // Checked before the cast, which would otherwise wrap 65537 to port 1.
  if (puerto < 0 || puerto > 65535) return "el puerto " + std::to_string(puerto) + " no es válido (debe ir de 1 a 65535)";
  auto p = static_cast<unsigned short>(puerto);
  auto& a = impl_->aceptor;
  auto abrir = [&](const tcp::endpoint& ep, bool dual) -> beast::error_code {
    beast::error_code ec;
    // The IPv4 retry reuses the same acceptor, so whatever the IPv6 attempt left open is closed
    // first.
    if (a.is_open()) a.close(ec);
    a.open(ep.protocol(), ec);
    if (ec) return ec;
    if (dual) {
      // Has to be set before bind to take effect.
      a.set_option(asio::ip::v6_only(false), ec);
      if (ec) return ec;
    }
    prepararSocketEscucha(static_cast<std::intptr_t>(a.native_handle()));
    a.bind(ep, ec);
    if (ec) return ec;
    a.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
  };
  beast::error_code ec = abrir(tcp::endpoint(asio::ip::address_v6::any(), p), true);
  namespace errc = boost::system::errc;
  // Only errors that point to missing IPv6 support lead to the IPv4 attempt. Others, such as a
  // port in use, are reported directly.
  if (ec == errc::address_family_not_supported || ec == errc::address_not_available ||
      ec == errc::operation_not_supported || ec == errc::protocol_not_supported || ec == errc::invalid_argument ||
      ec == asio::error::no_protocol_option) {
    ec = abrir(tcp::endpoint(asio::ip::address_v4::any(), p), false);  // sin IPv6
  }
  if (ec) {
    beast::error_code ignorar;
    a.close(ignorar);
    std::string texto = ec.category() == boost::system::system_category() ? textoErrorSistema(ec.value()) : ec.message();
    return "listen tcp :" + std::to_string(puerto) + ": " + texto;
  }
  return {};
}

// Gives the port actually bound, so after listening on 0 it is the one the system chose; 0 if the
// acceptor is not bound.
unsigned short Servidor::puerto() const {
  beast::error_code ec;
  auto ep = impl_->aceptor.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

std::string Servidor::servir(Manejador h) {
  auto& a = impl_->aceptor;
  int fallosSeguidos = 0;
  while (!impl_->parado) {
    // Heap-allocated so its address stays the same when ownership moves to Conexion; the socket
    // already points to it.
    auto ioc = std::make_unique<asio::io_context>(1);
    tcp::socket s(*ioc);
    beast::error_code ec;
    a.accept(s, ec);
    // Tested before ec, so the wake-up connection from parar and a closed acceptor both end in a
    // normal, empty return.
    if (impl_->parado) break;
    if (ec) {
      if (!a.is_open()) return ec.message();
      // Falta de descriptores o memoria: se espera un poco y se sigue.
      if (++fallosSeguidos > 1000) return ec.message();
      // The wait doubles with each consecutive failure: 10 ms, 20 ms, up to 640 ms at the seventh,
      // then 1000 ms from the eighth on.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1000, 5 << std::min(fallosSeguidos, 8))));
      continue;
    }
    fallosSeguidos = 0;
    try {
      auto c = std::make_shared<Conexion>(std::move(ioc), std::move(s), h, impl_->op);
      // The captured shared_ptr keeps the connection alive until its thread ends, even after
      // servir has returned.
      std::thread([c] { c->atender(); }).detach();
    } catch (...) {
      // Sin hilo para esta conexión: se cierra y el cliente reintenta.
    }
  }
  return {};
}

void Servidor::parar() {
  // The flag is raised before the wake-up connection, so the accept loop sees it as soon as accept
  // returns.
  if (impl_->parado.exchange(true)) return;
  beast::error_code ec;
  auto ep = impl_->aceptor.local_endpoint(ec);
  if (!ec) {
    // Una conexión propia despierta al accept bloqueado en el otro hilo.
    asio::io_context ioc;
    tcp::socket s(ioc);
    auto bucle = ep.address().is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                                      : asio::ip::address(asio::ip::address_v4::loopback());
    s.connect(tcp::endpoint(bucle, ep.port()), ec);
  }
  impl_->aceptor.close(ec);
}

}  // namespace zv
