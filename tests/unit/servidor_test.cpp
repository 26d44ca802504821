#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "comun.h"
#include "app/rutas.h"
#include "http/eventos.h"
#include "http/servidor.h"
#include "sistema/sistema.h"
#include "weather/clima.h"

using namespace zv;
using prueba::CarpetaTemporal;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Servidor real sobre el bucle local, con las rutas del programa.
class ServidorDePrueba {
 public:
  explicit ServidorDePrueba(OpcionesServidor op = {}) : servidor_(op) {
    EXPECT_EQ(servidor_.escuchar(0), std::nullopt);
    rutas_ = construirRutas(servidor_.puerto());
    hilo_ = std::thread([this] {
      servidor_.servir([this](const Peticion& r) { return rutas_.atenderTrasPrevia(r); },
                       [this](const Peticion& r) { return rutas_.bloquea(r); },
                       [this](const Peticion& r) { return rutas_.previa(r); });
    });
  }
  ~ServidorDePrueba() {
    servidor_.parar();
    hilo_.join();
  }
  unsigned short puerto() const { return servidor_.puerto(); }
  std::size_t conexiones() const { return servidor_.conexiones(); }
  std::size_t maxConexiones() const { return servidor_.maxConexiones(); }

 private:
  Servidor servidor_;
  Rutas rutas_;
  std::thread hilo_;
};

// The status is kept apart as a signed int so that it compares with plain literals; msg keeps the
// headers and the body.
struct Resp {
  int estado = 0;
  http::response<http::string_body> msg;
};

// One TCP connection for the whole life of the object, so consecutive calls to pedir also check
// that the server keeps the connection usable. Tests create a new one when they need a fresh
// connection.
class Cliente {
 public:
  explicit Cliente(unsigned short puerto, const char* ip = "127.0.0.1")
      : host_(std::string(ip) + ":" + std::to_string(puerto)), socket_(ioc_) {
    socket_.connect(tcp::endpoint(asio::ip::make_address(ip), puerto));
  }
  // Sends one request and blocks until the full response is in. The Beast calls used here have no
  // error_code, so a closed or reset connection comes out as an exception.
  Resp pedir(http::verb metodo, const std::string& ruta, std::vector<std::pair<std::string, std::string>> cab = {},
             std::string cuerpo = {}) {
    http::request<http::string_body> req{metodo, ruta, 11};
    req.set(http::field::host, host_);
    for (auto& [k, v] : cab) {
      // Host replaces the default set above, so a test can present another name without sending
      // two Host fields.
      if (igualesSinMayusculas(k, "Host")) req.set(http::field::host, v);
      else req.insert(k, v);  // una cabecera repetida llega repetida
    }
    req.body() = std::move(cuerpo);
    // Works out Content-Length from the body, so the body has to be in place before this call.
    req.prepare_payload();
    http::write(socket_, req);
    Resp r;
    http::response_parser<http::string_body> p;
    // 16 << 20 is 16777216 bytes, a larger response than the parser accepts by default.
    p.body_limit(16 << 20);
    // A HEAD reply announces the Content-Length of the file but brings no body. Without skip the
    // parser would wait for bytes that are not coming.
    if (metodo == http::verb::head) p.skip(true);
    http::read(socket_, buf_, p);
    r.msg = p.release();
    r.estado = static_cast<int>(r.msg.result_int());
    return r;
  }
  tcp::socket& socket() { return socket_; }

 private:
  std::string host_;
  // Declared before socket_ because members are built in this order and the socket needs a live
  // io_context.
  asio::io_context ioc_;
  tcp::socket socket_;
  // A read can bring in bytes beyond the current response; they stay here for the next call, so
  // the buffer belongs to the connection and not to pedir.
  beast::flat_buffer buf_;
};

// Uses the explicit length, so zero bytes inside an image or a video do not cut the string. The
// pointer is dereferenced directly and must not be null.
std::string texto(const ArchivoWeb* a) { return std::string(reinterpret_cast<const char*>(a->datos), a->largo); }

}  // namespace

TEST(Servidor, ArchivosYRutaComodin) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  struct Caso {
    const char* ruta;
    const char* archivo;
    const char* tipo;
  } casos[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/configurar", "admin.html", "text/html; charset=utf-8"},
      {"/configurar/", "index.html", "text/html; charset=utf-8"},
      {"/favicon.ico", "index.html", "text/html; charset=utf-8"},
      {"/api/otra?x=1", "index.html", "text/html; charset=utf-8"},
      {"/temas.css", "temas.css", "text/css; charset=utf-8"},
      {"/logo.png", "logo.png", "image/png"},
      {"/logo-vizi.png?v=2", "logo-vizi.png", "image/png"},
  };
  for (const auto& k : casos) {
    auto r = c.pedir(http::verb::get, k.ruta);  // todas por la misma conexión
    EXPECT_EQ(r.estado, 200) << k.ruta;
    EXPECT_EQ(r.msg[http::field::content_type], k.tipo) << k.ruta;
    EXPECT_EQ(r.msg[http::field::cache_control], "no-cache") << k.ruta;
    EXPECT_EQ(r.msg["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(r.msg.body(), texto(archivoWeb(k.archivo))) << k.ruta;
    EXPECT_EQ(r.msg[http::field::etag], "\"" + std::string(archivoWeb(k.archivo)->etiqueta) + "\"") << k.ruta;
    EXPECT_EQ(r.msg.count(http::field::content_encoding), 0u) << k.ruta;
  }
  EXPECT_EQ(c.pedir(http::verb::get, "/").msg["X-Frame-Options"], "SAMEORIGIN");
  auto head = c.pedir(http::verb::head, "/logo.png");
  EXPECT_EQ(head.msg[http::field::content_length], std::to_string(archivoWeb("logo.png")->largo));
}

TEST(Servidor, VideoDeLaPantallaPorTrozos) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  const std::string video = texto(archivoWeb("pantalla.mp4"));
  ASSERT_GT(video.size(), 100u);
  ASSERT_LT(video.size(), 16u * 1024);
  const std::string n = std::to_string(video.size());
  struct Caso {
    const char* rango;
    int estado;
    std::string contentRange, cuerpo;
  } casos[] = {
      {"", 200, "", video},
      {"bytes=0-1", 206, "bytes 0-1/" + n, video.substr(0, 2)},
      {"bytes=10-", 206, "bytes 10-" + std::to_string(video.size() - 1) + "/" + n, video.substr(10)},
      {"bytes=-4", 206, "bytes " + std::to_string(video.size() - 4) + "-" + std::to_string(video.size() - 1) + "/" + n,
       video.substr(video.size() - 4)},
      {"bytes=5-999999", 206, "bytes 5-" + std::to_string(video.size() - 1) + "/" + n, video.substr(5)},
      {"bytes=999999-", 416, "bytes */" + n, ""},
      {"bytes=0-1,4-5", 200, "", video},
      {"bytes=x-1", 200, "", video},
      {"lineas=0-1", 200, "", video},
  };
  for (const auto& k : casos) {
    std::vector<std::pair<std::string, std::string>> cab;
    if (*k.rango) cab.push_back({"Range", k.rango});
    auto r = c.pedir(http::verb::get, "/pantalla.mp4", cab);
    EXPECT_EQ(r.estado, k.estado) << k.rango;
    EXPECT_EQ(r.msg[http::field::content_type], "video/mp4") << k.rango;
    EXPECT_EQ(r.msg[http::field::accept_ranges], "bytes") << k.rango;
    EXPECT_EQ(r.msg[http::field::content_range], k.contentRange) << k.rango;
    EXPECT_EQ(r.msg.body(), k.cuerpo) << k.rango;
    EXPECT_EQ(r.msg.count(http::field::content_encoding), 0u) << k.rango;
  }
  const std::string etiqueta = "\"" + std::string(archivoWeb("pantalla.mp4")->etiqueta) + "\"";
  auto conGzip = c.pedir(http::verb::get, "/pantalla.mp4", {{"Range", "bytes=0-1"}, {"Accept-Encoding", "gzip"}});
  EXPECT_EQ(conGzip.estado, 206);
  EXPECT_EQ(conGzip.msg.body(), video.substr(0, 2));
  EXPECT_EQ(conGzip.msg[http::field::etag], etiqueta);
  EXPECT_EQ(conGzip.msg.count(http::field::content_encoding), 0u);
  EXPECT_EQ(c.pedir(http::verb::get, "/pantalla.mp4", {{"Range", "bytes=0-1"}, {"If-Range", etiqueta}}).estado, 206);
  auto otra = c.pedir(http::verb::get, "/pantalla.mp4", {{"Range", "bytes=0-1"}, {"If-Range", "\"otra\""}});
  EXPECT_EQ(otra.estado, 200);
  EXPECT_EQ(otra.msg.body(), video);
  auto tengo = c.pedir(http::verb::get, "/pantalla.mp4", {{"If-None-Match", etiqueta}});
  EXPECT_EQ(tengo.estado, 304);
  EXPECT_TRUE(tengo.msg.body().empty());
}

// Sin gzip en la petición, cada archivo sale tal cual; con él, las páginas y la hoja de estilos salen comprimidas.
TEST(Servidor, PaginasComprimidasSoloAQuienLasAcepta) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  for (const char* nombre : {"index.html", "admin.html", "temas.css"}) {
    const ArchivoWeb* a = archivoWeb(nombre);
    ASSERT_NE(a->comprimido, nullptr) << nombre;
    EXPECT_LT(a->largoComprimido * 2, a->largo) << nombre;
  }
  for (const char* nombre : {"logo.png", "logo-vizi.png", "pantalla.mp4"}) EXPECT_EQ(archivoWeb(nombre)->comprimido, nullptr);
  const ArchivoWeb* indice = archivoWeb("index.html");
  const std::string comprimido(reinterpret_cast<const char*>(indice->comprimido), indice->largoComprimido);
  const std::string etiqueta = "\"" + std::string(indice->etiqueta) + "\"";
  struct Caso {
    std::vector<const char*> aceptar;  // una cabecera Accept-Encoding por elemento
    bool gzip;
  } casos[] = {
      {{}, false},
      {{"gzip"}, true},
      {{"gzip, deflate, br"}, true},
      {{"br;q=1.0, GZIP;q=0.5"}, true},
      {{"x-gzip"}, true},
      {{"*"}, true},
      {{"deflate", "gzip"}, true},
      {{"gzip;q=0"}, false},
      {{"gzip; q=0.000"}, false},
      {{"gzip;q=0, *"}, false},
      {{"*;q=0"}, false},
      {{"br, *;q=0.001"}, true},
      {{"deflate, br"}, false},
      {{"identity"}, false},
      {{"gzip;q=2"}, false},
      {{"gzip;q=abc"}, false},
      {{"gzipx"}, false},
      {{""}, false},
  };
  for (const auto& k : casos) {
    std::vector<std::pair<std::string, std::string>> cab;
    std::string dicho;
    for (const char* a : k.aceptar) {
      cab.push_back({"Accept-Encoding", a});
      dicho += std::string(a) + " | ";
    }
    auto r = c.pedir(http::verb::get, "/", cab);
    EXPECT_EQ(r.estado, 200) << dicho;
    EXPECT_EQ(r.msg[http::field::vary], "Accept-Encoding") << dicho;
    EXPECT_EQ(r.msg[http::field::cache_control], "no-cache") << dicho;
    if (k.gzip) {
      EXPECT_EQ(r.msg[http::field::content_encoding], "gzip") << dicho;
      EXPECT_EQ(r.msg.body(), comprimido) << dicho;
      EXPECT_EQ(r.msg[http::field::etag], "\"" + std::string(indice->etiqueta) + "-gz\"") << dicho;
    } else {
      EXPECT_EQ(r.msg.count(http::field::content_encoding), 0u) << dicho;
      EXPECT_EQ(r.msg.body(), texto(indice)) << dicho;
      EXPECT_EQ(r.msg[http::field::etag], etiqueta) << dicho;
    }
  }
  auto head = c.pedir(http::verb::head, "/temas.css", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(head.msg[http::field::content_length], std::to_string(archivoWeb("temas.css")->largoComprimido));
  // Ni las imágenes ni el JSON se comprimen, ni cambian por pedirlo.
  auto logo = c.pedir(http::verb::get, "/logo.png", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(logo.msg.body(), texto(archivoWeb("logo.png")));
  EXPECT_EQ(logo.msg.count(http::field::content_encoding) + logo.msg.count(http::field::vary), 0u);
  auto json = c.pedir(http::verb::get, "/api/config", {{"Accept-Encoding", "gzip"}, {"If-None-Match", "*"}});
  EXPECT_EQ(json.estado, 200);
  EXPECT_EQ(json.msg[http::field::cache_control], "no-store");
  EXPECT_EQ(json.msg.count(http::field::content_encoding) + json.msg.count(http::field::etag), 0u);
  EXPECT_EQ(json.msg.body(), c.pedir(http::verb::get, "/api/config").msg.body());
}

// La etiqueta sale del contenido: quien ya tiene el archivo recibe 304 sin cuerpo, quien tiene otro lo recibe entero.
TEST(Servidor, EtiquetaDaNoModificado) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  EXPECT_NE(archivoWeb("index.html")->etiqueta, archivoWeb("admin.html")->etiqueta);
  for (const char* nombre : {"index.html", "temas.css", "logo.png", "pantalla.mp4"}) EXPECT_EQ(archivoWeb(nombre)->etiqueta.size(), 32u);
  struct Caso {
    const char* ruta;
    std::string siNo;
    int estado;
  };
  const std::string e = std::string(archivoWeb("index.html")->etiqueta), logo = std::string(archivoWeb("logo.png")->etiqueta);
  const std::string otra = std::string(archivoWeb("admin.html")->etiqueta);
  Caso casos[] = {
      {"/", "\"" + e + "\"", 304},
      {"/", "\"" + e + "-gz\"", 304},
      {"/", "W/\"" + e + "\"", 304},
      {"/", "\"viejo\", \"" + e + "\"", 304},
      {"/", "*", 304},
      {"/", "\"" + otra + "\"", 200},
      {"/", e, 200},
      {"/", "\"" + e, 200},
      {"/configurar", "\"" + e + "\"", 200},
      {"/logo.png", "\"" + logo + "\"", 304},
      {"/logo.png", "\"" + e + "\"", 200},
  };
  for (const auto& k : casos) {
    auto r = c.pedir(http::verb::get, k.ruta, {{"If-None-Match", k.siNo}, {"Accept-Encoding", "gzip"}});
    EXPECT_EQ(r.estado, k.estado) << k.ruta << " " << k.siNo;
    EXPECT_EQ(r.msg[http::field::cache_control], "no-cache") << k.ruta;
    EXPECT_FALSE(r.msg[http::field::etag].empty()) << k.ruta;
    if (k.estado == 304) {
      EXPECT_TRUE(r.msg.body().empty()) << k.ruta;
      EXPECT_EQ(r.msg.count(http::field::content_encoding), 0u);
    } else {
      EXPECT_FALSE(r.msg.body().empty()) << k.ruta;
    }
  }
  // Un POST no se contesta con 304: no es una petición que una caché repita.
  EXPECT_EQ(c.pedir(http::verb::post, "/logo.png", {{"If-None-Match", "\"" + logo + "\""}}).estado, 200);
}

TEST(Servidor, RespuestasJson) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  auto login = c.pedir(http::verb::get, "/api/login");
  EXPECT_EQ(login.estado, 405);
  EXPECT_EQ(login.msg.body(), "{\"error\":\"metodo\"}\n");
  EXPECT_EQ(login.msg[http::field::cache_control], "no-store");
  EXPECT_EQ(login.msg["X-Content-Type-Options"], "nosniff");
  // The frame header checked on the HTML page must not appear on a JSON answer.
  EXPECT_EQ(login.msg.count("X-Frame-Options"), 0u);
  // PUT does not give a method error here: it answers 200 with the same body as GET.
  auto put = c.pedir(http::verb::put, "/api/config");
  auto get = c.pedir(http::verb::get, "/api/config");
  EXPECT_EQ(put.estado, 200);
  EXPECT_EQ(put.msg.body(), get.msg.body());
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(get.msg.body().rfind("{\"puerto\":8765,", 0), 0u);
  EXPECT_EQ(c.pedir(http::verb::get, "/api/restablecer").msg.body(), "{\"error\":\"metodo\"}\n");
}

// Each case compares the settings file byte for byte with a copy taken at the start, so a request
// that is refused but still saves something is caught.
TEST(Servidor, PeticionesDeOtraPaginaSeRechazanSinTocarLosAjustes) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  // Writes the file first, so that there is something on disk to compare with.
  ASSERT_EQ(guardarConfig(), std::nullopt);
  std::string antes = prueba::leer(dir.archivo("config.json"));
  ServidorDePrueba s;
  std::string host = "127.0.0.1:" + std::to_string(s.puerto());
  std::string cambio = R"({"titulo":"Hackeado"})";
  // When headers contradict each other, one foreign value is enough for a 403, whatever its
  // position or whichever header carries it. Scheme and port count as part of the origin: https or
  // port 1 on the same address is foreign. The cross-site GET gets through with 200.
  struct Caso {
    const char* nombre;
    http::verb metodo;
    const char* ruta;
    std::vector<std::pair<std::string, std::string>> cab;
    int estado;
  } casos[] = {
      {"sitio cruzado", http::verb::post, "/api/config", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"mismo sitio, otro origen", http::verb::post, "/api/config", {{"Sec-Fetch-Site", "same-site"}}, 403},
      {"Origin ajeno", http::verb::post, "/api/config", {{"Origin", "http://malo.example"}}, 403},
      {"Origin null", http::verb::post, "/api/restablecer", {{"Origin", "null"}}, 403},
      {"Origin con otro puerto", http::verb::post, "/api/config", {{"Origin", "http://127.0.0.1:1"}}, 403},
      {"login cruzado", http::verb::post, "/api/login", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"DELETE cruzado", http::verb::delete_, "/api/config", {{"Origin", "http://malo.example"}}, 403},
      {"Sec-Fetch-Site manda sobre Origin", http::verb::post, "/api/config",
       {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://" + host}}, 403},
      {"GET cruzado se atiende", http::verb::get, "/api/panel", {{"Sec-Fetch-Site", "cross-site"}}, 200},
      {"same-origin con Origin ajeno", http::verb::post, "/api/config",
       {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://malo.example"}}, 403},
      {"un segundo Origin tras el propio", http::verb::post, "/api/config",
       {{"Origin", "http://" + host}, {"Origin", "http://malo.example"}}, 403},
      {"dos Sec-Fetch-Site", http::verb::post, "/api/config", {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {"Origin https contra http", http::verb::post, "/api/config", {{"Origin", "https://" + host}}, 403},
      {"Referer ajeno sin Origin", http::verb::post, "/api/restablecer", {{"Referer", "http://malo.example/x"}}, 403},
      {"Referer con otro puerto", http::verb::post, "/api/config", {{"Referer", "http://127.0.0.1:1/configurar"}}, 403},
  };
  for (const auto& k : casos) {
    // A new connection per case, because a request refused while its body is pending can end with
    // the server closing the connection.
    Cliente c(s.puerto());
    auto r = c.pedir(k.metodo, k.ruta, k.cab, cambio);
    EXPECT_EQ(r.estado, k.estado) << k.nombre;
    if (k.estado == 403) {
      EXPECT_EQ(r.msg.body(), "{\"error\":\"origen_ajeno\",\"mensaje\":\"Petición rechazada: no viene de ZUNEL Vizi.\"}\n");
    }
    EXPECT_EQ(prueba::leer(dir.archivo("config.json")), antes) << k.nombre;
  }
  // La propia página sí guarda.
  struct Propio {
    const char* nombre;
    std::vector<std::pair<std::string, std::string>> cab;
  } propios[] = {
      {"mismo origen", {{"Sec-Fetch-Site", "same-origin"}}},
      {"escrito a mano", {{"Sec-Fetch-Site", "none"}}},
      {"Origin propio", {{"Origin", "http://" + host}}},
      {"Origin y Sec-Fetch-Site propios", {{"Origin", "http://" + host}, {"Sec-Fetch-Site", "same-origin"}}},
      {"Referer propio", {{"Referer", "http://" + host + "/configurar?x=1"}}},
      {"sin cabeceras", {}},
  };
  for (const auto& p : propios) {
    Cliente c(s.puerto());
    // The body is the same as in the refused cases, so the headers alone make the difference. A
    // request with none of these headers is accepted too.
    EXPECT_EQ(c.pedir(http::verb::post, "/api/config", p.cab, cambio).estado, 200) << p.nombre;
  }
  // Shows that this body does change the file once accepted; otherwise the equality checks above
  // would prove nothing.
  EXPECT_NE(prueba::leer(dir.archivo("config.json")), antes);
}

TEST(Servidor, CabecerasDemasiadoGrandes) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  // The 20000-byte header goes over the server's limit. The client must still receive a complete
  // 431, since a bare disconnection would make pedir throw.
  auto r = c.pedir(http::verb::get, "/", {{"X-Relleno", std::string(20000, 'a')}});
  EXPECT_EQ(r.estado, 431);
}

TEST(Servidor, CuerposEnormesLleganCortadosAlManejador) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  Cliente c(s.puerto());
  // 5 << 20 is 5242880 bytes of filler, and the closing quote and brace come after it. A body cut
  // before that point is no longer valid JSON, which is what the 400 below reports.
  std::string foto = R"({"fondo_imagen":"data:image/jpeg;base64,)" + std::string(5 << 20, 'A') + "\"}";
  auto r = c.pedir(http::verb::post, "/api/config", {}, foto);
  EXPECT_EQ(r.estado, 400);
  EXPECT_EQ(r.msg.body(), "{\"error\":\"json_malo\",\"mensaje\":\"La configuración llegó incompleta.\"}\n");
  // La misma conexión sigue sirviendo.
  EXPECT_EQ(c.pedir(http::verb::post, "/api/login", {}, R"({"pin":")" + std::string(5 << 20, '1') + "\"}").estado, 401);
  // If leftover bytes of the two large bodies stayed in the stream, they would be read as the
  // start of this request.
  EXPECT_EQ(c.pedir(http::verb::get, "/api/panel").estado, 200);
}

TEST(Servidor, ClientesLentosNoFrenanAOtros) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  asio::io_context ioc;
  std::vector<tcp::socket> lentos;
  // Each socket promises 100 bytes of body and sends 4, so the server holds 200 requests that are
  // half read.
  for (int i = 0; i < 200; ++i) {
    tcp::socket sock(ioc);
    sock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.puerto()));
    asio::write(sock, asio::buffer(std::string("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"pi")));
    // The vector keeps the sockets open; at the end of the iteration sock would otherwise close
    // and release the server.
    lentos.push_back(std::move(sock));
  }
  auto inicio = std::chrono::steady_clock::now();
  Cliente c(s.puerto());
  EXPECT_EQ(c.pedir(http::verb::get, "/api/panel").estado, 200);
  // Con un hilo por conexión no hay cola: el margen es enorme a propósito.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
}

TEST(Servidor, ElPlazoDeLecturaEsAbsoluto) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  OpcionesServidor op;
  // Shortened so that the test can watch the limit expire in a couple of seconds.
  op.lectura = 1500ms;
  ServidorDePrueba s(op);
  asio::io_context ioc;
  tcp::socket sock(ioc);
  sock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.puerto()));
  auto inicio = std::chrono::steady_clock::now();
  asio::write(sock, asio::buffer(std::string("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n")));
  // Un byte cada 100 ms: cada lectura llega a tiempo, pero la petición entera no.
  bool cortado = false;
  // The loop gives up after 100 bytes, about 10 s, far from the 1000 promised, so the request
  // cannot complete. With a limit of 1500 ms the cut is expected after about 15 bytes. The first
  // write after the server closes may still succeed and the error show up on a later one.
  for (int i = 0; i < 100 && !cortado; ++i) {
    std::this_thread::sleep_for(100ms);
    boost::system::error_code ec;
    asio::write(sock, asio::buffer("a", 1), ec);
    if (ec) cortado = true;
  }
  auto tardo = std::chrono::steady_clock::now() - inicio;
  EXPECT_TRUE(cortado);
  // The lower bound rules out a server that cuts at once; the upper one, a limit that starts again
  // with each byte.
  EXPECT_GE(tardo, 1400ms);
  EXPECT_LT(tardo, 4s);
}

TEST(Servidor, PuertoOcupadoOInvalido) {
  Servidor a, b;
  ASSERT_EQ(a.escuchar(0), std::nullopt);
  // value_or turns success into an empty string, so an unexpected success fails the search below
  // instead of reading an empty optional.
  std::string error = b.escuchar(a.puerto()).value_or("");
  EXPECT_NE(error.find("listen tcp :" + std::to_string(a.puerto())), std::string::npos) << error;
  // Values outside 0 to 65535 must be refused, not wrapped to 16 bits, where 70000 would become
  // 4464 and -1 would become 65535.
  EXPECT_NE(Servidor().escuchar(70000), std::nullopt);
  EXPECT_NE(Servidor().escuchar(-1), std::nullopt);
}

namespace {

// Takes the Threads line of the process status: p + 8 skips the label, and stoi skips the blanks
// and stops at the end of the number. Client and server share the process, so threads of both are
// counted. Returns -1 when the line is missing.
int hilosDelProceso() {
  std::string estado = prueba::leer("/proc/self/status");
  auto p = estado.find("Threads:");
  return p == std::string::npos ? -1 : std::stoi(estado.substr(p + 8));
}

// Un GET en otro hilo con su propio plazo: si el servidor no contesta, la
// prueba falla en vez de colgarse.
std::optional<int> pedirConPlazo(unsigned short puerto, const std::string& ruta, std::chrono::seconds plazo) {
  // Three results can be told apart: the HTTP status, -1 if connecting or reading throws, and no
  // value if the answer was not ready within plazo. The lambda copies its arguments, so it does
  // not depend on the caller's variables.
  auto f = std::async(std::launch::async, [=] {
    try {
      Cliente c(puerto);
      return c.pedir(http::verb::get, ruta).estado;
    } catch (...) {
      return -1;
    }
  });
  if (f.wait_for(plazo) != std::future_status::ready) return std::nullopt;
  return f.get();
}

// Opens n connections that send nothing; they stay open as long as the returned vector, and ioc
// must outlive it. connect can finish before the server accepts, so tests that depend on the count
// wait on conexiones() afterwards.
std::vector<tcp::socket> abrirOciosas(asio::io_context& ioc, unsigned short puerto, std::size_t n) {
  std::vector<tcp::socket> v;
  for (std::size_t i = 0; i < n; ++i) {
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), puerto));
    v.push_back(std::move(s));
  }
  return v;
}

// Una conexión a mano: manda bytes sueltos y lee con plazo, para ver qué responde
// el servidor y cuándo sin que la prueba se cuelgue si no responde.
class Crudo {
 public:
  // `recepcion`: búfer de recepción pequeño, para que el servidor se atasque pronto.
  explicit Crudo(unsigned short puerto, int recepcion = 0) : s_(ioc_) {
    s_.open(tcp::v4());
    if (recepcion) s_.set_option(asio::socket_base::receive_buffer_size(recepcion));
    s_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), puerto));
  }
  bool mandar(std::string_view b) {
    boost::system::error_code ec;
    asio::write(s_, asio::buffer(b.data(), b.size()), ec);
    return !ec;
  }
  // La siguiente respuesta, también un "100 Continue"; nada si no llega entera a tiempo.
  // `pausa`: entre lectura y lectura, como un lector lento.
  std::optional<http::response<http::string_body>> respuesta(std::chrono::milliseconds plazo = 5s,
                                                             std::chrono::milliseconds pausa = 0ms) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    http::response_parser<http::string_body> p;
    p.eager(true);
    p.body_limit(64 << 20);
    for (;;) {
      if (!leido_.empty()) {
        beast::error_code ec;
        std::size_t n = p.put(asio::buffer(leido_), ec);
        leido_.erase(0, n);
        if (p.is_done()) return p.release();
        if (ec && ec != http::error::need_more) return std::nullopt;
      }
      std::this_thread::sleep_for(pausa);
      if (!recibir(fin)) return std::nullopt;
    }
  }
  // Lee hasta que lo recibido contenga `hasta` o pase el plazo; devuelve lo recibido.
  const std::string& hasta(std::string_view texto, std::chrono::milliseconds plazo = 5s) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    while (leido_.find(texto) == std::string::npos && recibir(fin)) {
    }
    return leido_;
  }
  void vaciar() { leido_.clear(); }
  // Si el servidor cierra (fin o RST) antes del plazo; lo que llegue se tira.
  bool cierra(std::chrono::milliseconds plazo) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    while (recibir(fin)) leido_.clear();
    return cerrada_;
  }

 private:
  // Waits for data until fin and adds one read, of up to 65536 bytes, to leido_. poll also wakes
  // up when the other end closes or resets; recv then returns 0 or -1 and the connection is marked
  // as closed.
  bool recibir(std::chrono::steady_clock::time_point fin) {
    auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    pollfd f{s_.native_handle(), POLLIN, 0};
    if (resto.count() <= 0 || ::poll(&f, 1, static_cast<int>(resto.count())) <= 0) return false;
    char b[65536];
    auto n = ::recv(s_.native_handle(), b, sizeof b, 0);
    if (n <= 0) {
      cerrada_ = true;
      return false;
    }
    leido_.append(b, static_cast<std::size_t>(n));
    return true;
  }

  asio::io_context ioc_;
  tcp::socket s_;
  std::string leido_;
  bool cerrada_ = false;
};

// Servidor real con manejador y previa propios: lo que hace el servidor con
// ellos, sin las reglas del programa.
class ServidorPropio {
 public:
  // The handlers move into the thread, but what they capture by reference must outlive this
  // object, so tests declare those variables before the server. The second callback of servir is
  // left empty, and previo may be empty too.
  ServidorPropio(Manejador h, Previo previo, OpcionesServidor op = {}) : servidor_(op) {
    EXPECT_EQ(servidor_.escuchar(0), std::nullopt);
    hilo_ = std::thread([this, h = std::move(h), previo = std::move(previo)] { servidor_.servir(h, {}, previo); });
  }
  ~ServidorPropio() {
    servidor_.parar();
    hilo_.join();
  }
  unsigned short puerto() const { return servidor_.puerto(); }
  std::size_t conexiones() const { return servidor_.conexiones(); }

 private:
  Servidor servidor_;
  std::thread hilo_;
};

// Joins n complete GETs in one string; sent in a single write, they are pipelined on the same
// connection.
std::string pedidosSeguidos(const char* ruta, int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += std::string("GET ") + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  return t;
}

}  // namespace

TEST(Servidor, ElRechazoSaleConLasCabecerasSinLeerElCuerpo) {
  // Atomic because the handler runs outside the test's thread. It counts the requests that get
  // past the early decision.
  std::atomic<int> atendidas{0};
  ServidorPropio s(
      [&](const Peticion& p) {
        ++atendidas;
        return jsonResp(200, mapa({{"largo", static_cast<std::int64_t>(p.cuerpo.size())}}));
      },
      [](const Peticion& p) {
        // This runs on the headers alone: it refuses /guardada without the key and lowers the body
        // limit to 10 bytes for /tope. Other paths keep the default values of Previa.
        Previa r;
        if (p.ruta == "/guardada" && p.cabecera("X-Llave") != "si") r.rechazo = errorResp(401, "sin_autorizar");
        if (p.ruta == "/tope") r.maxCuerpo = 10;
        return r;
      });
  const std::string cuerpo(2 << 20, 'x');
  auto cabeceras = [&](const char* ruta, const char* extra) {
    return std::string("POST ") + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(cuerpo.size()) +
           "\r\n" + extra + "\r\n";
  };
  struct Caso {
    const char* nombre;
    // Whole header lines with their own line ending; the helper adds the blank line that closes
    // the headers.
    const char* extra;
    bool esperaRespuesta;  // si no, el cuerpo sale tras las cabeceras sin esperar
  } casos[] = {
      {"el cliente espera la respuesta antes de mandar el cuerpo", "", true},
      {"Expect: 100-continue recibe el rechazo y nunca un 100", "Expect: 100-continue\r\n", true},
      {"el cuerpo seguido no tapa el rechazo con un RST", "", false},
  };
  for (const auto& k : casos) {
    Crudo c(s.puerto());
    ASSERT_TRUE(c.mandar(cabeceras("/guardada", k.extra)));
    std::optional<http::response<http::string_body>> r;
    if (k.esperaRespuesta) r = c.respuesta();
    // El servidor lee y tira el cuerpo un rato en vez de cortar: el cliente acaba de mandar.
    EXPECT_TRUE(c.mandar(cuerpo)) << k.nombre;
    if (!k.esperaRespuesta) r = c.respuesta();
    ASSERT_TRUE(r) << k.nombre;
    EXPECT_EQ(r->result_int(), 401u) << k.nombre;
    EXPECT_EQ(r->body(), "{\"error\":\"sin_autorizar\"}\n") << k.nombre;
    // The body was not taken as part of a handled request, so the connection cannot carry another
    // one and the answer has to announce the close.
    EXPECT_FALSE(r->keep_alive()) << k.nombre;
    EXPECT_TRUE(c.cierra(5s)) << k.nombre;
  }
  // None of the three refused requests reached the handler.
  EXPECT_EQ(atendidas, 0);

  // Sin cuerpo que saltar, el rechazo deja la conexión abierta.
  Crudo sinCuerpo(s.puerto());
  // Both requests leave in one write, so the 200 for the second shows that the first refusal did
  // not discard what followed it.
  sinCuerpo.mandar("GET /guardada HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + pedidosSeguidos("/otra", 1));
  EXPECT_EQ(sinCuerpo.respuesta()->result_int(), 401u);
  EXPECT_EQ(sinCuerpo.respuesta()->result_int(), 200u);

  // Con la llave: el 100 primero y el cuerpo entero, hasta el tope del servidor.
  Crudo valida(s.puerto());
  // The body waits for the 100, as a client that sends Expect would do. The length reported at the
  // end is 2 << 20 = 2097152 bytes, the whole body.
  valida.mandar(cabeceras("/guardada", "X-Llave: si\r\nExpect: 100-continue\r\n"));
  auto cien = valida.respuesta();
  ASSERT_TRUE(cien);
  EXPECT_EQ(cien->result_int(), 100u);
  valida.mandar(cuerpo);
  auto hecha = valida.respuesta();
  ASSERT_TRUE(hecha);
  EXPECT_EQ(hecha->body(), "{\"largo\":2097152}\n");

  // El tope de la ruta: el manejador ve 10 bytes y la conexión sigue con la siguiente.
  Crudo tope(s.puerto());
  std::string cien_x(100, 'x');
  // The first body has 100 bytes and the handler gets 10. The other 90 must be dropped from the
  // stream, or they would be read as the start of the second POST, whose 100 bytes arrive whole.
  tope.mandar("POST /tope HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n" + cien_x +
              "POST /otra HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n" + cien_x);
  EXPECT_EQ(tope.respuesta()->body(), "{\"largo\":10}\n");
  EXPECT_EQ(tope.respuesta()->body(), "{\"largo\":100}\n");
}

TEST(Servidor, UnaRespuestaQueNoAvanzaSeCierraYUnaLentaSigue) {
  OpcionesServidor op;
  op.sinAvance = 300ms;
  // 4 << 20 is 4194304 bytes. At 65536 bytes per read at most and a 20 ms pause before each, the
  // slow reader needs at least 64 reads, about 1.3 s, more than four times the 300 ms limit.
  const std::string grande(4 << 20, 'g');
  ServidorPropio s(
      [&](const Peticion&) {
        Respuesta r;
        r.fijo = grande;
        return r;
      },
      {}, op);
  // Quien lee poco a poco tarda en total mucho más que el plazo sin avance, y la recibe entera.
  {
    // The inner block closes this connection before the second half, which waits for the count to
    // fall to zero.
    Crudo lento(s.puerto());
    lento.mandar(pedidosSeguidos("/", 1));
    auto r = lento.respuesta(20s, 20ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body(), grande);
  }
  // Quien no lee pierde la conexión a los 300 ms, no a los 30 s de la respuesta entera.
  Crudo parado(s.puerto(), 4096);
  parado.mandar(pedidosSeguidos("/", 1));
  // Polls for up to 5 s and leaves as soon as the server has released the connection.
  for (int i = 0; i < 500 && s.conexiones() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(s.conexiones(), 0u);
}

TEST(Servidor, ATopeUnaRespuestaParadaSaleAntesQueLasQueTrabajan) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  OpcionesServidor op;
  op.maxConexiones = 10;
  ServidorDePrueba s(op);
  Crudo parado(s.puerto(), 4096);
  // A hundred answers requested and none read: with a 4096-byte receive buffer the server soon
  // cannot write any more. It is then a connection with work pending, not an idle one.
  parado.mandar(pedidosSeguidos("/", 100));
  std::this_thread::sleep_for(300ms);  // atascada antes de que lleguen las demás
  // Held by pointer because Cliente contains an io_context, which cannot be moved. With the
  // stalled connection, these nine fill the limit of ten.
  std::vector<std::unique_ptr<Cliente>> activas;
  for (int i = 0; i < 9; ++i) {
    activas.push_back(std::make_unique<Cliente>(s.puerto()));
    EXPECT_EQ(activas.back()->pedir(http::verb::get, "/api/panel").estado, 200);
  }
  // The eleventh connection forces the server to free a place, and the stalled one must go.
  EXPECT_EQ(pedirConPlazo(s.puerto(), "/api/panel", 5s), 200);
  EXPECT_TRUE(parado.cierra(5s));
  for (auto& c : activas) {
    // If this client was the one dropped, pedir throws and the state stays at -1, so the check
    // fails for that client and the loop goes on with the rest.
    int estado = -1;
    try {
      estado = c->pedir(http::verb::get, "/api/panel").estado;
    } catch (...) {
    }
    EXPECT_EQ(estado, 200);
  }
}

TEST(Servidor, ElBucleLocalNoTieneTopePorDireccion) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  std::vector<std::unique_ptr<Cliente>> clientes;
  // The clients stay open together, so the exact count at the end shows that none was refused or
  // dropped for sharing an address.
  for (int i = 0; i < 100; ++i) clientes.push_back(std::make_unique<Cliente>(s.puerto()));
  for (auto& c : clientes) EXPECT_EQ(c->pedir(http::verb::get, "/api/panel").estado, 200);
  EXPECT_EQ(s.conexiones(), 100u);
}

TEST(Servidor, MilesDeConexionesOciosasNoCuestanHilosNiCierranLaPuerta) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  // Cada conexión son dos descriptores en este proceso: el del cliente y el del servidor.
  std::size_t limite = subirLimiteDescriptores();
  // Sets aside 256 descriptors for the rest of the process and splits what is left in pairs. With
  // a limit of 1024 that gives (1024 - 256) / 2 = 384 connections; with 65536, the cap of 5000
  // applies.
  std::size_t n = std::min<std::size_t>(5000, (limite - 256) / 2);
  ServidorDePrueba s;
  // A request before counting, so that threads created on first use are already included in
  // hilosAntes.
  ASSERT_EQ(pedirConPlazo(s.puerto(), "/api/panel", 5s), 200);
  int hilosAntes = hilosDelProceso();
  asio::io_context ioc;
  auto ociosas = abrirOciosas(ioc, s.puerto(), n);
  // Waits up to 5 s for the server to accept them. The target is capped at maxConexiones because
  // the count cannot go beyond it when n is larger.
  for (int i = 0; i < 500 && s.conexiones() < std::min(n, s.maxConexiones()); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(pedirConPlazo(s.puerto(), "/api/panel", 5s), 200) << n << " ociosas";
  EXPECT_EQ(hilosDelProceso(), hilosAntes) << "una conexión ociosa no lleva hilo";
  EXPECT_GE(s.conexiones(), std::min(n, s.maxConexiones()));
  EXPECT_LE(s.conexiones(), s.maxConexiones());
}

TEST(Servidor, ATopeLaOciosaMasViejaDejaSuSitio) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  OpcionesServidor op;
  op.maxConexiones = 20;
  ServidorDePrueba s(op);
  asio::io_context ioc;
  auto ociosas = abrirOciosas(ioc, s.puerto(), 20);
  // The 20 idle connections already fill the limit, so the first of these requests needs one of
  // them to give up its place.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pedirConPlazo(s.puerto(), "/api/panel", 5s), 200) << i;
  // Las primeras en llegar son las que se cerraron: leen el final de la conexión.
  char b;
  boost::system::error_code ec;
  ociosas.front().read_some(asio::buffer(&b, 1), ec);
  // End of file means an orderly close; a reset would give a different error.
  EXPECT_EQ(ec, asio::error::eof);
  EXPECT_LE(s.conexiones(), 20u);
}

TEST(Servidor, ElTiempoColgadoNoFrenaAlPanel) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  std::mutex mu;
  std::condition_variable cv;
  bool soltar = false;
  std::atomic<int> colgados{0};
  // Replaces the weather source with one that stays blocked until soltar is true and then reports
  // a connection failure, which reaches the client as a 502. It captures the local variables by
  // reference.
  ponerFuenteClima({[&](const PedidoHttps&) {
                      ++colgados;
                      std::unique_lock lock(mu);
                      cv.wait(lock, [&] { return soltar; });
                      return ResultadoHttps{FalloHttps::conexion, {}, false, "mudo"};
                    },
                    [] { return std::chrono::system_clock::now(); }});
  {
    // The inner block destroys the server, and with it the thread running servir, before the
    // source is changed back and before the mutex and the condition variable disappear.
    ServidorDePrueba s;
    std::vector<std::future<std::optional<int>>> tiempos;
    for (int i = 0; i < 12; ++i)
      tiempos.push_back(std::async(std::launch::async, [&] { return pedirConPlazo(s.puerto(), "/api/clima", 60s); }));
    // Waits up to 2 s for the twelve requests to be inside the source at the same moment. Without
    // this, the panel could answer before the server was really loaded.
    for (int i = 0; i < 200 && colgados < 12; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(colgados, 12);
    EXPECT_EQ(pedirConPlazo(s.puerto(), "/api/panel", 5s), 200);
    EXPECT_EQ(pedirConPlazo(s.puerto(), "/api/estado", 5s), 200);
    {
      // The flag changes under the mutex, so a thread between checking it and going to sleep
      // cannot miss the notification.
      std::lock_guard lock(mu);
      soltar = true;
    }
    cv.notify_all();
    for (auto& t : tiempos) EXPECT_EQ(t.get(), 502);
  }
  // The source is shared by the process; leaving the fake one would affect later tests and keep
  // references to variables that no longer exist.
  ponerFuenteClima(fuenteClimaReal());
}

TEST(Servidor, UnManejadorQueLanzaDaQuinientosYElServidorSigue) {
  OpcionesServidor op;
  Servidor s(op);
  ASSERT_EQ(s.escuchar(0), std::nullopt);
  std::thread hilo([&] {
    // The second callback marks paths starting with /lenta as blocking, so /lanza and /lenta-lanza
    // throw on both sides of that choice. Both must give a 500 and leave the connection usable.
    s.servir([](const Peticion& r) -> Respuesta {
      if (r.ruta == "/lanza" || r.ruta == "/lenta-lanza") throw std::runtime_error("fallo");
      return jsonResp(200, mapa({{"ok", true}}));
    }, [](const Peticion& r) { return r.ruta.rfind("/lenta", 0) == 0; });
  });
  for (const char* ruta : {"/lanza", "/lenta-lanza"}) {
    Cliente c(s.puerto());
    auto r = c.pedir(http::verb::get, ruta);
    EXPECT_EQ(r.estado, 500) << ruta;
    EXPECT_EQ(c.pedir(http::verb::get, "/lenta").estado, 200) << "la conexión sigue tras " << ruta;
  }
  // Parar cierra las conexiones abiertas y vuelve de servir.
  asio::io_context ioc;
  // These sockets must be counted by the server before parar is called, so that the test covers
  // closing connections that were already accepted.
  auto ociosas = abrirOciosas(ioc, s.puerto(), 5);
  while (s.conexiones() < 5) std::this_thread::sleep_for(5ms);
  s.parar();
  hilo.join();
  char b;
  boost::system::error_code ec;
  ociosas.back().read_some(asio::buffer(&b, 1), ec);
  // Closing may reach the client as an end of file or as a reset; both show that the connection
  // did not stay open.
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
}

TEST(Servidor, ElHostTieneQueNombrarEstePC) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ASSERT_EQ(guardarConfig(), std::nullopt);
  std::string antes = prueba::leer(dir.archivo("config.json"));
  ServidorDePrueba s;
  std::string p = std::to_string(s.puerto());
  const std::string ajeno = "{\"error\":\"host_ajeno\",\"mensaje\":\"Petición rechazada: la dirección no es la de este PC.\"}\n";
  struct Ruta {
    http::verb metodo;
    const char* ruta;
  } rutas[] = {{http::verb::get, "/"},           {http::verb::get, "/configurar"},      {http::verb::get, "/temas.css"},
               {http::verb::get, "/logo.png"},   {http::verb::post, "/api/login"},      {http::verb::get, "/api/panel"},
               {http::verb::get, "/api/config"}, {http::verb::post, "/api/config"},     {http::verb::post, "/api/restablecer"},
               {http::verb::post, "/api/accion"}, {http::verb::get, "/api/estado"},     {http::verb::get, "/api/clima"},
               {http::verb::get, "/otra"}};
  // Pages, images, API calls and an unknown path give the same 403, so the host is checked
  // whatever the route. The body carries a PIN and a title, and the final comparison shows that
  // the settings file did not change.
  for (const auto& r : rutas) {
    Cliente c(s.puerto());
    auto resp = c.pedir(r.metodo, r.ruta, {{"Host", "malo.example:" + p}}, R"({"pin":"4321","titulo":"x"})");
    EXPECT_EQ(resp.estado, 403) << r.ruta;
    EXPECT_EQ(resp.msg.body(), ajeno) << r.ruta;
  }
  std::string nombre = nombreEquipo();
  ASSERT_FALSE(nombre.empty());
  auto mayusculas = [](std::string t) {
    // toupper requires a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  // Three outcomes: 200 for names of this machine, 401 for its name followed by a domain, and 403
  // for malformed, repeated or foreign hosts. Case and a final dot do not matter, but an extra
  // letter in the name does.
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::string, std::string>> cab;
    int estado;
  } casos[] = {
      {"localhost", {{"Host", "localhost:" + p}}, 200},
      {"localhost sin puerto y con punto final", {{"Host", "LOCALHOST."}}, 200},
      {"[::1]", {{"Host", "[::1]:" + p}}, 200},
      {"nombre del equipo", {{"Host", nombre + ":" + p}}, 200},
      {"nombre del equipo en mayúsculas", {{"Host", mayusculas(nombre) + ":" + p}}, 200},
      // Con un dominio detrás llega al programa, pero cualquiera puede apuntarlo a 127.0.0.1: pide token.
      {"nombre con dominio", {{"Host", mayusculas(nombre) + ".FRITZ.box:" + p}}, 401},
      {"nombre con .local", {{"Host", nombre + ".local"}}, 401},
      {"nombre con un dominio ajeno", {{"Host", nombre + ".evil.example:" + p}}, 401},
      {"un nombre que empieza igual", {{"Host", nombre + "x.local"}}, 403},
      {"lista de hosts", {{"Host", "localhost:" + p + ", malo.example"}}, 403},
      {"puerto imposible", {{"Host", "localhost:99999"}}, 403},
      {"IPv6 sin corchetes", {{"Host", "::1"}}, 403},
      {"corchete sin cerrar", {{"Host", "[::1:" + p}}, 403},
      {"vacío", {{"Host", ""}}, 403},
      {"dos Host", {{"Host", "localhost"}, {"hOST", "localhost"}}, 403},
      {"re-enlace de DNS", {{"Host", "evil.example:" + p}, {"Origin", "http://evil.example:" + p}}, 403},
  };
  for (const auto& k : casos) {
    Cliente c(s.puerto());
    // Built by hand because pedir would put in its own Host. insert keeps repeated fields, so the
    // case with two hosts really sends both.
    http::request<http::string_body> req{http::verb::get, "/api/panel", 11};
    for (auto& [n, v] : k.cab) req.insert(n, v);
    http::write(c.socket(), req);
    beast::flat_buffer b;
    http::response<http::string_body> res;
    http::read(c.socket(), b, res);
    EXPECT_EQ(res.result_int(), static_cast<unsigned>(k.estado)) << k.nombre << ": " << res.body();
  }
  EXPECT_EQ(prueba::leer(dir.archivo("config.json")), antes);
}

TEST(Servidor, FormaAbsolutaYMetodosDesconocidos) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ServidorDePrueba s;
  std::string p = std::to_string(s.puerto());
  // Sends the text as written, on a new connection, so the request line can have forms that pedir
  // does not produce.
  auto enviar = [&](const std::string& crudo) {
    Cliente c(s.puerto());
    asio::write(c.socket(), asio::buffer(crudo));
    beast::flat_buffer b;
    http::response<http::string_body> res;
    http::read(c.socket(), b, res);
    return res;
  };
  // The host is taken out of the target and the query is ignored, so this request reaches
  // /api/panel like an ordinary one.
  auto panel = enviar("GET http://127.0.0.1:" + p + "/api/panel?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n");
  EXPECT_EQ(panel.result_int(), 200u);
  EXPECT_EQ(panel[http::field::content_type], "application/json; charset=utf-8");
  // La autoridad de la forma absoluta manda sobre la cabecera Host.
  EXPECT_EQ(enviar("GET HTTP://malo.example/api/panel HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n").result_int(), 403u);
  for (const char* metodo : {"CONNECT", "TRACE", "BREW", "PROPFIND"}) {
    // CONNECT takes a host and port as its target instead of a path. Even so it must get the same
    // 405 as TRACE or a made-up method, not a parsing error.
    std::string destino = std::string(metodo) == "CONNECT" ? "127.0.0.1:" + p : "/api/panel";
    auto r = enviar(std::string(metodo) + " " + destino + " HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n");
    EXPECT_EQ(r.result_int(), 405u) << metodo;
    EXPECT_EQ(r.body(), "{\"error\":\"metodo\"}\n") << metodo;
  }
}

TEST(Servidor, ElQrDeEmparejamientoSoloParaElPC) {
  CarpetaTemporal dir;
  // Sets a PIN, which the pairing answer must return in the clear to a client on this machine.
  prueba::estadoLimpio(dir, "4321");
  ServidorDePrueba s;
  Cliente pc(s.puerto());
  auto r = pc.pedir(http::verb::get, "/api/emparejar");
  ASSERT_EQ(r.estado, 200) << r.msg.body();
  Json j;
  ASSERT_TRUE(prueba::leerJsonEn(r.msg.body(), j));
  // The port is the one the server is really listening on, the one a device needs in order to
  // connect.
  EXPECT_EQ(j["puerto"], s.puerto());
  EXPECT_EQ(j["pin"], "4321");
  EXPECT_EQ(j["direcciones"].size(), ipsLocales().size());
  std::string codigo = j["codigo"];
  // Each hexadecimal digit holds 4 bits, so 32 digits make 128.
  EXPECT_EQ(codigo.size(), 32u) << "128 bits en hexadecimal";
  EXPECT_GT(j["vence_en_ms"].get<std::int64_t>(), 590000);
  // Mientras no se use, el PC ve el mismo código.
  Json otra;
  ASSERT_TRUE(prueba::leerJsonEn(pc.pedir(http::verb::get, "/api/emparejar").msg.body(), otra));
  EXPECT_EQ(otra["codigo"], codigo);
  // Desde otra máquina no se ve, ni con token: es el PIN en claro.
  std::string token = tokenValido();
  // Calls the handler directly with a made-up remote address, since the clients in these tests
  // connect from loopback. Host says localhost to show that the decision depends on the address of
  // the connection and not on what the client claims.
  auto desdeRed = [&](Cabeceras cab) {
    Peticion p;
    p.metodo = "GET";
    p.ruta = "/api/emparejar";
    p.ipRemota = "192.168.1.50";
    p.cabeceras = std::move(cab);
    return emparejamiento(s.puerto())(p);
  };
  EXPECT_EQ(desdeRed({{"Host", "localhost"}}).estado, 403);
  // With a valid token the answer is still 403, and the message says that the place is the reason,
  // not the credentials.
  auto conToken = desdeRed({{"Host", "localhost"}, {"X-Token", token}});
  EXPECT_EQ(conToken.estado, 403);
  EXPECT_EQ(conToken.cuerpo, "{\"error\":\"solo_en_el_pc\",\"mensaje\":\"Esto solo se puede ver en el propio PC.\"}\n");
}

namespace {

// "/flujo" abre un flujo de eventos en `d`; lo demás, un texto corto.
Manejador conFlujo(Difusor& d) {
  return [&d](const Peticion& p) {
    Respuesta r;
    if (p.ruta != "/flujo") {
      r.cuerpo = "hola";
      return r;
    }
    r.poner("Content-Type", "text/event-stream");
    r.flujo = [&d](std::shared_ptr<Oyente> o) { d.alta(std::move(o), {{"panel", "{}"}}); };
    return r;
  };
}

constexpr std::string_view kPideFlujo = "GET /flujo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

}  // namespace

TEST(Servidor, ATopeLosFlujosNoSeDesalojanYPararLosCierra) {
  Difusor d;
  OpcionesServidor op;
  op.maxConexiones = 3;
  auto s = std::make_unique<ServidorPropio>(conFlujo(d), Previo{}, op);
  Crudo a(s->puerto()), b(s->puerto());
  ASSERT_TRUE(a.mandar(kPideFlujo));
  ASSERT_TRUE(b.mandar(kPideFlujo));
  EXPECT_NE(a.hasta("data: {}").find("text/event-stream"), std::string::npos);
  EXPECT_NE(b.hasta("data: {}").find("Connection: close"), std::string::npos);
  // Con el tope lleno (dos flujos y una ociosa), una petición nueva entra echando a la ociosa, nunca a un flujo.
  Crudo ociosa(s->puerto());
  for (int i = 0; i < 200 && s->conexiones() < 3; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(pedirConPlazo(s->puerto(), "/otra", 5s), 200);
  EXPECT_TRUE(ociosa.cierra(2s));
  d.publicar("estado", "sigue");
  EXPECT_NE(a.hasta("data: sigue").find("data: sigue"), std::string::npos);
  EXPECT_NE(b.hasta("data: sigue").find("data: sigue"), std::string::npos);
  EXPECT_EQ(d.oyentes(), 2u);
  s.reset();  // parar: los dos flujos se cierran y servir vuelve
  EXPECT_TRUE(a.cierra(2s));
  EXPECT_TRUE(b.cierra(2s));
  EXPECT_EQ(d.oyentes(), 0u);
}

TEST(Servidor, UnFlujoQueNoLeeSeCierraYLosDemasRecibenTodo) {
  Difusor d;
  OpcionesServidor op;
  op.pendienteFlujo = 16 * 1024;
  ServidorPropio s(conFlujo(d), Previo{}, op);
  Crudo lee(s.puerto()), quieto(s.puerto(), 4096);
  ASSERT_TRUE(lee.mandar(kPideFlujo));
  ASSERT_TRUE(quieto.mandar(kPideFlujo));
  lee.hasta("data: {}");
  for (int i = 0; i < 200 && d.oyentes() < 2; ++i) std::this_thread::sleep_for(5ms);
  std::string trozo(8 * 1024, 'x');
  for (int i = 0; i < 150; ++i) {
    d.publicar("panel", trozo + std::to_string(i));
    ASSERT_NE(lee.hasta("x" + std::to_string(i) + "\n").find("x" + std::to_string(i) + "\n"), std::string::npos) << i;
    lee.vaciar();
  }
  for (int i = 0; i < 200 && d.oyentes() > 1; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(d.oyentes(), 1u) << "el que no lee sale";
  EXPECT_TRUE(quieto.cierra(5s));
}

namespace {

// Todo lo que el servidor manda por una conexión hasta que la cierra o pasa el plazo.
std::string respuestaCruda(unsigned short puerto, const std::string& peticion) {
  asio::io_context ioc;
  tcp::socket c(ioc);
  c.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), puerto));
  asio::write(c, asio::buffer(peticion));
  timeval plazo{1, 0};
  ::setsockopt(c.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
  // recv y no read_some: Asio espera por su cuenta y no haría caso del plazo del socket.
  std::string todo;
  char b[4096];
  for (ssize_t n; (n = ::recv(c.native_handle(), b, sizeof b, 0)) > 0;) todo.append(b, static_cast<std::size_t>(n));
  return todo;
}

}  // namespace

TEST(Servidor, LaCabeceraDeLaRespuestaSegunVersionMetodoYEstado) {
  Servidor s;
  ASSERT_EQ(s.escuchar(0), std::nullopt);
  std::thread hilo([&] {
    s.servir([](const Peticion& r) {
      if (r.ruta == "/igual") {
        Respuesta x;
        x.estado = 304;
        x.poner("ETag", "\"e\"");
        return x;
      }
      Respuesta x = jsonResp(200, mapa({{"ok", true}}));
      // Un valor con un salto de línea partiría la respuesta en dos: no sale.
      x.poner("X-Mala", "a\r\nX-Inyectada: 1");
      x.poner("X-Buena", "b");
      return x;
    });
  });
  const std::string cuerpo = "{\"ok\":true}\n";
  struct Caso {
    std::string peticion, inicio;
    std::vector<std::string> con, sin;
    bool conCuerpo;
  } casos[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       {"Content-Length: 12\r\n", "Connection: close\r\n", "X-Buena: b\r\n"}, {"X-Mala", "X-Inyectada"}, true},
      {"GET / HTTP/1.0\r\nHost: a\r\n\r\n", "HTTP/1.0 200 OK\r\n", {"Content-Length: 12\r\n"}, {"Connection:"}, true},
      {"HEAD / HTTP/1.0\r\nHost: a\r\nConnection: keep-alive\r\n\r\n", "HTTP/1.0 200 OK\r\n",
       {"Content-Length: 12\r\n", "Connection: keep-alive\r\n"}, {}, false},
      {"GET /igual HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "HTTP/1.1 304 Not Modified\r\n",
       {"ETag: \"e\"\r\n"}, {"Content-Length"}, false},
  };
  for (const auto& c : casos) {
    std::string r = respuestaCruda(s.puerto(), c.peticion);
    EXPECT_EQ(r.rfind(c.inicio, 0), 0u) << c.peticion << r;
    auto fin = r.find("\r\n\r\n");
    ASSERT_NE(fin, std::string::npos) << r;
    std::string cabecera = r.substr(0, fin + 2);
    for (const auto& x : c.con) EXPECT_NE(cabecera.find(x), std::string::npos) << x << " en\n" << cabecera;
    for (const auto& x : c.sin) EXPECT_EQ(cabecera.find(x), std::string::npos) << x << " en\n" << cabecera;
    EXPECT_EQ(r.substr(fin + 4), c.conCuerpo ? cuerpo : "") << c.peticion;
  }
  s.parar();
  hilo.join();
}
