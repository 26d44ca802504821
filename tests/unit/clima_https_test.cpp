// El cliente real (libcurl) contra un servidor TLS local que la prueba arranca
// con certificados que ella misma hace. Nada sale de 127.0.0.1.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "clima_comun.h"
#include "weather/clima.h"
#include "sistema/https.h"

using namespace zv;
using namespace std::chrono;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Lo que el servidor hace con una conexión tras leer la cabecera del pedido:
// esperar y escribir, paso a paso, y al final cerrar.
struct Paso {
  milliseconds espera;
  std::string datos;
};
using Guion = std::vector<Paso>;

// A single thread serves connections one after another and picks the script by how many complete
// requests it has read so far. The list of scripts must not be empty, because the last one is
// repeated once they run out.
class ServidorTls {
 public:
  ServidorTls(const std::string& certificado, const std::string& clave, std::vector<Guion> guiones)
      : contexto_(ssl::context::tls_server),
        aceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        guiones_(std::move(guiones)) {
    // Port 0 lets the system choose a free port, read back here. The acceptor already listens when
    // the constructor ends, so a client may connect before the thread reaches accept. The thread
    // starts in the body, last, because atender() uses members declared after hilo_.
    contexto_.use_certificate_chain_file(certificado);
    contexto_.use_private_key_file(clave, ssl::context::pem);
    puerto_ = aceptor_.local_endpoint().port();
    hilo_ = std::thread([this] { atender(); });
  }
  // The order matters: the flag goes up first, then the notification ends a pause in esperar() and
  // the connection ends a blocked accept. Connecting before the flag was set would send the thread
  // into a handshake with a silent socket. The join comes before the members it uses are
  // destroyed.
  ~ServidorTls() {
    {
      std::lock_guard lock(mu_);
      parado_ = true;
    }
    cv_.notify_all();
    // Una conexión vacía despierta al aceptor.
    boost::system::error_code ec;
    tcp::socket despertador(io_);
    despertador.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), puerto_), ec);
    hilo_.join();
  }

  unsigned short puerto() const { return puerto_; }
  std::vector<std::string> pedidos() {
    std::lock_guard lock(mu_);
    return pedidos_;
  }

 private:
  // True when the whole pause went by, false when the server is stopping. The predicate is checked
  // before sleeping too, so a stop that came earlier is noticed even with a pause of 0 ms.
  bool esperar(milliseconds ms) {
    std::unique_lock lock(mu_);
    return !cv_.wait_for(lock, ms, [&] { return parado_; });
  }

  void atender() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket s(io_);
      aceptor_.accept(s, ec);
      {
        std::lock_guard lock(mu_);
        if (ec || parado_) return;
      }
      ssl::stream<tcp::socket> tls(std::move(s), contexto_);
      tls.handshake(ssl::stream_base::server, ec);
      // A client that rejects the certificate ends here, before anything is recorded, so pedidos()
      // stays empty for it.
      if (ec) continue;
      std::string cabeza;
      asio::read_until(tls, asio::dynamic_buffer(cabeza), "\r\n\r\n", ec);
      if (ec) continue;
      std::size_t n;
      {
        std::lock_guard lock(mu_);
        // read_until may leave bytes beyond the blank line in the buffer; the cut keeps the header
        // with its closing \r\n\r\n and nothing else.
        pedidos_.push_back(cabeza.substr(0, cabeza.find("\r\n\r\n") + 4));
        n = pedidos_.size() - 1;
      }
      // With two scripts, requests 0, 1 and 2 get scripts 0, 1 and 1. A failed write means the
      // client has hung up, as it may after its deadline or size limit, and the remaining steps
      // are dropped.
      for (const Paso& p : guiones_[std::min(n, guiones_.size() - 1)]) {
        if (!esperar(p.espera)) break;
        asio::write(tls, asio::buffer(p.datos), ec);
        if (ec) break;
      }
      // Cierre TLS ordenado: termina cuando el cliente cierra su lado.
      tls.shutdown(ec);
    }
  }

  asio::io_context io_;
  ssl::context contexto_;
  tcp::acceptor aceptor_;
  std::vector<Guion> guiones_;
  unsigned short puerto_ = 0;
  std::thread hilo_;
  // Guards parado_ and pedidos_, which the test's thread and the server's thread both touch.
  // guiones_ needs no lock, since it does not change once the thread is running.
  std::mutex mu_;
  std::condition_variable cv_;
  bool parado_ = false;
  std::vector<std::string> pedidos_;
};

// The length is only announced, never compared with what is sent, so a caller can promise 1000
// bytes and deliver fewer. Lines passed in extra must bring their own \r\n.
std::string cabeza(int codigo, std::size_t largo, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(codigo) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(largo) + "\r\n" + extra + "Connection: close\r\n\r\n";
}

Guion responder(const std::string& cuerpo, int codigo = 200) { return {{0ms, cabeza(codigo, cuerpo.size()) + cuerpo}}; }

// Sends no Content-Length, so the client can find out that the body is too big only by counting
// what arrives. Each chunk is its size in hexadecimal, the data and a line break, and a chunk of
// size 0 ends the body. For jsonEnorme(), 2097176 bytes, that makes 32 chunks marked 10000 and a
// last one marked 18.
Guion enTrozos(const std::string& cuerpo) {
  Guion g{{0ms, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"}};
  constexpr std::size_t kTrozo = 64 * 1024;
  for (std::size_t i = 0; i < cuerpo.size(); i += kTrozo) {
    std::string t = cuerpo.substr(i, kTrozo);
    char largo[32];
    std::snprintf(largo, sizeof largo, "%zx\r\n", t.size());
    g.push_back({0ms, largo + t + "\r\n"});
  }
  g.push_back({0ms, "0\r\n\r\n"});
  return g;
}

// Un JSON válido de más de 1 MiB: su valor no cabe en el tope.
std::string jsonEnorme() { return R"({"hourly":{"time":[")" + std::string(2 << 20, 'x') + R"("]}})"; }

struct Certificados {
  std::filesystem::path carpeta;
  std::string ca, clave, ajeno, claveAjena, otroNombre, claveOtroNombre;
};

// Lives from SetUpTestSuite to TearDownTestSuite, so the certificates are made once for the whole
// suite.
Certificados* certs = nullptr;

// Makes a self-signed certificate and its unencrypted key, nombre.pem and nombre.key. The san
// value is the address or name the client will accept it for. Only the paths are quoted for the
// shell, so nombre and san must be plain words. Returns true only if the command exits with 0.
bool hacerCertificado(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& san) {
  std::string orden = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" +
                      nombre + " -addext subjectAltName=" + san + " -keyout '" + (carpeta / (nombre + ".key")).string() +
                      "' -out '" + (carpeta / (nombre + ".pem")).string() + "' >/dev/null 2>&1";
  return std::system(orden.c_str()) == 0;
}

class ClimaHttps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Las pruebas hablan solo con 127.0.0.1, nunca a través de un proxy.
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(v);
    certs = new Certificados;
    certs->carpeta = std::filesystem::temp_directory_path() / ("zv-clima-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(certs->carpeta);
    bool bien = hacerCertificado(certs->carpeta, "confiable", "IP:127.0.0.1") &&
                hacerCertificado(certs->carpeta, "ajeno", "IP:127.0.0.1") &&
                hacerCertificado(certs->carpeta, "otro", "DNS:otro.invalid");
    ASSERT_TRUE(bien) << "openssl no pudo hacer los certificados";
    auto ruta = [](const char* n) { return (certs->carpeta / n).string(); };
    certs->ca = ruta("confiable.pem");
    certs->clave = ruta("confiable.key");
    certs->ajeno = ruta("ajeno.pem");
    certs->claveAjena = ruta("ajeno.key");
    certs->otroNombre = ruta("otro.pem");
    certs->claveOtroNombre = ruta("otro.key");
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(certs->carpeta);
    delete certs;
    certs = nullptr;
  }

  void SetUp() override {
    // A failed assertion in SetUpTestSuite returns before the paths are filled in; the empty ca
    // then stops each test here.
    ASSERT_TRUE(certs && !certs->ca.empty());
    lugarDePrueba();
    vaciarCacheClima();
  }
  void TearDown() override {
    ponerFuenteClima(fuenteClimaReal());
    vaciarCacheClima();
  }

  // El manejador de verdad con el cliente de verdad: solo cambian el servidor,
  // la confianza y, si se pide, el plazo.
  void haciaLocal(unsigned short puerto, std::string ca, std::optional<milliseconds> plazo) {
    // The lambda outlives this call, so it captures copies, and it takes the request by value
    // because it rewrites it. The path and query stay as the handler built them; only the host and
    // port change. Without a plazo the handler's own deadline stands. The clock is fixed at 14:35,
    // the time kObjetoEsperado was written for.
    ponerFuenteClima({[=](PedidoHttps p) {
                        const std::string servicio = "https://api.open-meteo.com/";
                        EXPECT_EQ(p.url.rfind(servicio, 0), 0u);
                        p.url = "https://127.0.0.1:" + std::to_string(puerto) + "/" + p.url.substr(servicio.size());
                        p.archivoCA = ca;
                        if (plazo) p.plazo = *plazo;
                        return obtenerHttps(p);
                      },
                      [] { return enBogota(14, 14, 35); }});
  }

  struct Medida {
    Respuesta r;
    milliseconds tardo;
  };
  Medida pedir() {
    auto t0 = steady_clock::now();
    Respuesta r = clima(Peticion{});
    return {r, duration_cast<milliseconds>(steady_clock::now() - t0)};
  }
};

constexpr milliseconds kPlazoCorto{1500};

}  // namespace

TEST_F(ClimaHttps, ExitoYLaPeticionQueLlegaAlServicio) {
  ServidorTls servidor(certs->ca, certs->clave, {responder(kRespuestaServicio)});
  haciaLocal(servidor.puerto(), certs->ca, std::nullopt);
  auto m = pedir();
  EXPECT_EQ(m.r.estado, 200);
  EXPECT_EQ(m.r.cuerpo, std::string(kObjetoEsperado) + "\n");
  auto pedidos = servidor.pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  // Compares the whole header, so an extra header or a different order of parameters fails as
  // well.
  EXPECT_EQ(pedidos[0],
            "GET /v1/forecast?latitude=6.1847&longitude=-75.6573"
            "&current=temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m"
            "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max"
            "&hourly=temperature_2m,weather_code&timezone=America%2FBogota&forecast_days=2 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(servidor.puerto()) + "\r\nAccept: */*\r\n\r\n");
}

TEST_F(ClimaHttps, CadaFormaDeFallarDelServicio) {
  // Announces 400 bytes and drips 10 every 100 ms, which takes about 4 seconds. Data is still
  // flowing when the 1500 ms run out, so this shows that the deadline covers the whole transfer
  // and not just silences.
  Guion goteo{{0ms, cabeza(200, 400)}};
  for (int i = 0; i < 40; ++i) goteo.push_back({100ms, std::string(10, ' ')});
  Guion cortadoAMedias{{0ms, cabeza(200, 1000) + R"({"current":{)"}};
  struct Caso {
    const char* nombre;
    std::vector<Guion> guiones;
    int estado;
    std::string cuerpo;  // vacío: no se mira
    // Cases that give no times should finish well before the deadline. The two that wait for it
    // must last at least 1500 ms.
    milliseconds minimo{0}, maximo{kPlazoCorto};
  } casos[] = {
      {"la cabecera llega tarde", {{{2500ms, cabeza(200, 2) + "{}"}}}, 502, kSinConexion, kPlazoCorto,
       kPlazoCorto + 1000ms},
      {"el cuerpo sigue llegando al vencer el plazo", {goteo}, 502, kIlegible, kPlazoCorto, kPlazoCorto + 1000ms},
      {"cuerpo de más de 1 MiB", {responder(jsonEnorme())}, 502, kIlegible},
      {"cuerpo de más de 1 MiB en trozos", {enTrozos(jsonEnorme())}, 502, kIlegible},
      {"no es JSON", {responder("<html>502 Bad Gateway</html>", 502)}, 502, kIlegible},
      {"se corta a medias", {cortadoAMedias}, 502, kIlegible},
      {"un error en JSON es una respuesta de ceros", {responder(R"({"error":true,"reason":"x"})", 400)}, 200,
       R"({"ciudad":"Envigado","codigo":0,"descripcion":"Despejado","horas":[],"humedad":0,"temp":0,"viento":0})"
       "\n"},
      {"una redirección https se sigue",
       {{{0ms, cabeza(302, 0, "Location: /v1/otra\r\n")}}, responder(kRespuestaServicio)}, 200,
       std::string(kObjetoEsperado) + "\n"},
      {"una redirección a http no se sigue", {{{0ms, cabeza(302, 0, "Location: http://127.0.0.1:9/\r\n")}}}, 502,
       kSinConexion},
  };
  // The clock does not move, so a success left in the cache would answer the next case; hence the
  // clearing. A new server per case also restarts the script count, which the followed redirect
  // needs: script 0 is the 302 and script 1 the final answer.
  for (auto& c : casos) {
    vaciarCacheClima();
    ServidorTls servidor(certs->ca, certs->clave, c.guiones);
    haciaLocal(servidor.puerto(), certs->ca, kPlazoCorto);
    auto m = pedir();
    EXPECT_EQ(m.r.estado, c.estado) << c.nombre;
    if (!c.cuerpo.empty()) { EXPECT_EQ(m.r.cuerpo, c.cuerpo) << c.nombre; }
    // The margins absorb timer rounding and slow machines: a deadline case passes from 1450 ms up
    // to 3500 ms, the others below 2500 ms.
    EXPECT_GE(m.tardo, c.minimo - 50ms) << c.nombre;
    EXPECT_LT(m.tardo, c.maximo + 1000ms) << c.nombre;
  }
}

TEST_F(ClimaHttps, UnCertificadoSinConfianzaSeRechaza) {
  struct Caso {
    const char* nombre;
    std::string certificado, clave, confianza;
  } casos[] = {
      {"firmado por nadie de confianza", certs->ajeno, certs->claveAjena, certs->ca},
      {"de confianza pero para otro nombre", certs->otroNombre, certs->claveOtroNombre, certs->otroNombre},
      {"sin la confianza inyectada", certs->ca, certs->clave, ""},
  };
  for (const auto& c : casos) {
    vaciarCacheClima();
    ServidorTls servidor(c.certificado, c.clave, {responder(kRespuestaServicio)});
    haciaLocal(servidor.puerto(), c.confianza, kPlazoCorto);
    auto m = pedir();
    EXPECT_EQ(m.r.estado, 502) << c.nombre;
    EXPECT_EQ(m.r.cuerpo, kSinConexion) << c.nombre;
    // The rejection must come during the handshake, before the request and the coordinates in its
    // URL are sent.
    EXPECT_TRUE(servidor.pedidos().empty()) << c.nombre;
  }
}

TEST_F(ClimaHttps, PuertoCerradoEsSinConexion) {
  // Leaving the block closes the acceptor, which gives a port number that was free a moment ago
  // and where nobody listens.
  unsigned short puerto;
  {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    puerto = a.local_endpoint().port();
  }
  haciaLocal(puerto, certs->ca, kPlazoCorto);
  EXPECT_EQ(pedir().r.cuerpo, kSinConexion);
}

// Pins the edge of the limit: 1000 bytes fit and 1001 do not. A body over the limit is not
// reported as a failure: fallo stays at ninguno and the first 1000 bytes are kept, so a caller has
// to look at cortado.
TEST_F(ClimaHttps, ElTopeCortaSinDarPorBuenoLoCortado) {
  ServidorTls servidor(certs->ca, certs->clave,
                       {responder(std::string(1000, 'a')), responder(std::string(1001, 'b'))});
  PedidoHttps p;
  p.url = "https://127.0.0.1:" + std::to_string(servidor.puerto()) + "/";
  p.archivoCA = certs->ca;
  p.plazo = kPlazoCorto;
  p.topeCuerpo = 1000;
  ResultadoHttps justo = obtenerHttps(p);
  EXPECT_EQ(justo.fallo, FalloHttps::ninguno) << justo.detalle;
  EXPECT_FALSE(justo.cortado);
  EXPECT_EQ(justo.cuerpo, std::string(1000, 'a'));
  ResultadoHttps sobra = obtenerHttps(p);
  EXPECT_EQ(sobra.fallo, FalloHttps::ninguno) << sobra.detalle;
  EXPECT_TRUE(sobra.cortado);
  EXPECT_EQ(sobra.cuerpo, std::string(1000, 'b'));

  p.url = "http://127.0.0.1:" + std::to_string(servidor.puerto()) + "/";
  EXPECT_EQ(obtenerHttps(p).fallo, FalloHttps::conexion);
}

// El plazo de verdad, sin acortar: unos ocho segundos.
TEST_F(ClimaHttps, ElPlazoRealEsDeOchoSegundos) {
  // The server would answer at 9 seconds, so finishing between 8 and 9 shows that the client gave
  // up by itself. Passing nullopt keeps the handler's deadline.
  ServidorTls servidor(certs->ca, certs->clave, {{{9s, cabeza(200, 2) + "{}"}}});
  haciaLocal(servidor.puerto(), certs->ca, std::nullopt);
  auto m = pedir();
  EXPECT_EQ(m.r.cuerpo, kSinConexion);
  EXPECT_GE(m.tardo, 8000ms - 50ms);
  EXPECT_LT(m.tardo, 9000ms);
}
