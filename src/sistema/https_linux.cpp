// https.h en Linux: libcurl con un plazo para todo el intercambio y un tope para el cuerpo.
#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/json.h"
#include "sistema/https.h"

namespace zv {

namespace {

// One instance serves one obtenerHttps call. Both callbacks get its address from libcurl and fill
// it during curl_easy_perform, and the caller reads it afterwards. tope has to be set before the
// transfer: with its default 0, the first non-empty piece of body already counts as too much.
struct Recepcion {
  std::string cuerpo;
  std::size_t tope = 0;
  bool cortado = false;
  long codigo = 0;
  bool conUbicacion = false;
  // Solo cuenta la cabecera de la respuesta final: una redirección que se sigue no.
  bool cabeceraFinal = false;
};

bool empiezaSinMayusculas(std::string_view s, std::string_view prefijo) {
  return s.size() >= prefijo.size() && igualesSinMayusculas(s.substr(0, prefijo.size()), prefijo);
}

std::size_t alCabecera(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& r = *static_cast<Recepcion*>(usuario);
  std::string_view linea(datos, tam * n);
  // libcurl passes one header line per call, so a status line marks a new response: a 1xx, a
  // followed redirect or the last one.
  if (linea.rfind("HTTP/", 0) == 0) {
    // Empieza otra respuesta: lo de la anterior no vale.
    r.cabeceraFinal = false;
    r.conUbicacion = false;
    r.cuerpo.clear();
    r.cortado = false;
    r.codigo = 0;
    auto blanco = linea.find(' ');
    if (blanco != std::string_view::npos) {
      // "HTTP/1.1 302 Found" leaves "302 Found", and from_chars stops at the space with 302.
      // Without digits codigo stays 0.
      auto resto = linea.substr(blanco + 1);
      std::from_chars(resto.data(), resto.data() + resto.size(), r.codigo);
    }
  } else if (empiezaSinMayusculas(linea, "location:")) {
    r.conUbicacion = true;
  } else if (linea == "\r\n" || linea == "\n") {
    // The blank line ends the headers. A 1xx is followed by another response and a redirect with
    // Location by another request, so neither is final. A 302 without Location is, as there is
    // nothing to follow.
    bool informativa = r.codigo >= 100 && r.codigo < 200;
    bool redirige = r.conUbicacion && (r.codigo == 301 || r.codigo == 302 || r.codigo == 303 || r.codigo == 307 ||
                                       r.codigo == 308);
    if (!informativa && !redirige) r.cabeceraFinal = true;
  }
  return tam * n;
}

std::size_t alCuerpo(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& r = *static_cast<Recepcion*>(usuario);
  std::size_t largo = tam * n;
  // Cannot go below zero, because cuerpo never grows past tope. With tope 10 and 8 bytes stored, a
  // piece of 5 adds 2 and sets cortado. A body of exactly tope bytes is not cut.
  std::size_t cabe = r.tope - r.cuerpo.size();
  if (largo > cabe) {
    r.cuerpo.append(datos, cabe);
    r.cortado = true;
    return 0;  // corta la transferencia: lo que sobra no se lee
  }
  r.cuerpo.append(datos, largo);
  return largo;
}

struct LiberaCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

ResultadoHttps obtenerHttps(const PedidoHttps& pedido) {
  static std::once_flag inicio;
  static CURLcode estadoInicio = CURLE_OK;
  // The result is kept, so after a failed start later calls report the same error without trying
  // again.
  std::call_once(inicio, [] { estadoInicio = curl_global_init(CURL_GLOBAL_DEFAULT); });

  ResultadoHttps res;
  if (estadoInicio != CURLE_OK) {
    res.fallo = FalloHttps::conexion;
    res.detalle = curl_easy_strerror(estadoInicio);
    return res;
  }
  std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
  if (!c) {
    res.fallo = FalloHttps::conexion;
    res.detalle = "curl_easy_init";
    return res;
  }

  Recepcion r;
  r.tope = pedido.topeCuerpo;
  char errorCurl[CURL_ERROR_SIZE] = {};
  long plazo = static_cast<long>(pedido.plazo.count());
  if (plazo < 1) plazo = 1;  // 0 sería «sin plazo»

  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_URL, pedido.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, plazo);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // hilos: nada de SIGALRM
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!pedido.archivoCA.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, pedido.archivoCA.c_str());
    // Without this, libcurl's default certificate directory could still be accepted next to the
    // given file.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorCurl);
  // Las líneas del proxy no cuentan como la cabecera del servicio.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, alCabecera);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, alCuerpo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r);

  CURLcode rc = curl_easy_perform(h);
  // The 0 returned by alCuerpo arrives here as CURLE_WRITE_ERROR. With cortado set it is a success
  // with a shortened body.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && r.cortado)) {
    res.cuerpo = std::move(r.cuerpo);
    res.cortado = r.cortado;
    return res;
  }
  res.fallo = r.cabeceraFinal ? FalloHttps::lectura : FalloHttps::conexion;
  // The buffer stays empty when libcurl has no specific message, so the general text for the code
  // takes its place.
  res.detalle = errorCurl[0] ? errorCurl : curl_easy_strerror(rc);
  return res;
}

}  // namespace zv
