// Bytes crudos de una conexión: el analizador de Beast con los topes del
// servidor, la misma conversión a Peticion, la previa de la tabla de rutas con
// las cabeceras y luego la petición entera, y la respuesta escrita como la
// escribe la sesión. Varias peticiones seguidas en la misma conexión se
// atienden una tras otra.
#include <cstdint>
#include <limits>
#include <sstream>

#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "comun.h"
#include "http/peticion_beast.h"
#include "http/servidor.h"

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

const zv::OpcionesServidor kOpciones;

zv::Rutas& rutas() {
  static zv::Rutas r = zv::construirRutas(8765);
  return r;
}

// La respuesta como la prepara la sesión, escrita y leída de nuevo por Beast.
void responder(const http::request<zv::CuerpoAcotado>& req, zv::Respuesta r) {
  EXIGIR(r.estado >= 100 && r.estado <= 599);
  http::response<http::string_body> res{static_cast<http::status>(r.estado), req.version()};
  for (auto& [k, v] : r.cabeceras) res.insert(k, v);
  res.body() = std::string(r.bytes());
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  bool cabeza = req.method() == http::verb::head;
  if (cabeza) res.body().clear();
  std::ostringstream salida;
  salida << res;
  std::string bytes = salida.str();

  http::response_parser<http::string_body> lector;
  lector.eager(true);
  lector.skip(cabeza);
  lector.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::error_code ec;
  std::size_t usados = lector.put(boost::asio::buffer(bytes), ec);
  EXIGIR(!ec && lector.is_done() && usados == bytes.size());
  const auto& leida = lector.get();
  EXIGIR(leida.result_int() == static_cast<unsigned>(r.estado));
  if (!cabeza && leida[http::field::content_type] == "application/json; charset=utf-8")
    EXIGIR(fuzz::esJson(leida.body()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::prepararEntorno();
  rutas();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  zv::Config base = fuzz::configBase();
  zv::instalarConfig([&](const zv::Config&) { return base; });
  zv::vaciarIntentos();
  zv::vaciarCacheClima();
  zv::ponerPinActual("4321");

  boost::asio::io_context ioc;
  beast::test::stream conexion(ioc, beast::string_view(reinterpret_cast<const char*>(datos), n));
  conexion.close_remote();  // tras los bytes, el cliente cierra
  beast::flat_buffer buf;
  boost::asio::ip::tcp::endpoint remoto(boost::asio::ip::make_address("127.0.0.1"), 50000);

  for (int atendidas = 0; atendidas < 32; ++atendidas) {
    http::request_parser<zv::CuerpoAcotado> parser;
    parser.header_limit(static_cast<std::uint32_t>(kOpciones.maxCabecera));
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::error_code ec;
    http::read_header(conexion, buf, parser, ec);
    if (ec) break;  // la sesión responde 400 o 431 con un texto fijo, o cierra
    zv::Peticion p = zv::aPeticion(parser.get(), {}, remoto);
    zv::Previa previa = rutas().previa(p);
    if (previa.rechazo) {
      responder(parser.get(), std::move(*previa.rechazo));
      if (!parser.is_done() || !parser.get().keep_alive()) break;  // con cuerpo sin leer, la sesión cierra
      continue;
    }
    parser.get().body().tope = previa.maxCuerpo ? std::min(previa.maxCuerpo, kOpciones.maxCuerpo) : kOpciones.maxCuerpo;
    if (!parser.is_done()) http::read(conexion, buf, parser, ec);
    if (ec) break;
    EXIGIR(parser.get().body().datos.size() <= parser.get().body().tope);
    p.cuerpo = std::move(parser.get().body().datos);
    // Sin el try de la sesión: una excepción que saliera de un manejador se ve aquí.
    responder(parser.get(), rutas().atender(p));
    if (!parser.get().keep_alive()) break;
  }
  return 0;
}
