#include "auth/auth.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "config/config.h"
#include "sistema/sistema.h"

namespace zv {

std::string secreto;

namespace {

std::atomic<std::shared_ptr<const std::string>> pin{std::make_shared<const std::string>()};

constexpr auto kVentana = std::chrono::seconds(60);
constexpr std::size_t kMaxFallos = 5;
constexpr std::size_t kLimiteLogin = 4096;
// Pasado este tamaño se barren las direcciones sin fallos recientes.
constexpr std::size_t kTablaGrande = 1024;

using Momento = std::chrono::steady_clock::time_point;
std::map<std::string, std::vector<Momento>> intentos;
std::mutex muTokens;
RelojLogin reloj = [] { return std::chrono::steady_clock::now(); };

std::string hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string r;
  r.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    r += d[p[i] >> 4];
    r += d[p[i] & 15];
  }
  return r;
}

// IP sin zona; las IPv4 mapeadas en IPv6 pasan a IPv4.
std::optional<boost::asio::ip::address> leerIP(std::string_view texto) {
  if (texto.find('%') != std::string_view::npos) return std::nullopt;
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(texto), ec);
  if (ec) return std::nullopt;
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return boost::asio::ip::address(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()));
  return a;
}

bool esBucle(const boost::asio::ip::address& a) {
  if (a.is_v4()) return (a.to_v4().to_uint() >> 24) == 127;
  return a.to_v6().is_loopback();
}

// Separa "host:puerto", "[v6]:puerto" o "host". Puerto vacío si no viene.
bool separarHostPuerto(std::string_view hp, std::string& host, std::string& puerto) {
  if (hp.empty()) return false;
  if (hp.front() == '[') {
    auto fin = hp.find(']');
    if (fin == std::string_view::npos) return false;
    host = std::string(hp.substr(1, fin - 1));
    auto resto = hp.substr(fin + 1);
    if (resto.empty()) puerto.clear();
    else if (resto.front() == ':') puerto = std::string(resto.substr(1));
    else return false;
    return true;
  }
  auto dos = hp.find(':');
  if (dos != std::string_view::npos && hp.find(':', dos + 1) != std::string_view::npos) {
    host = std::string(hp);  // IPv6 sin corchetes
    puerto.clear();
    return true;
  }
  host = std::string(hp.substr(0, dos));
  puerto = dos == std::string_view::npos ? "" : std::string(hp.substr(dos + 1));
  return true;
}

// El navegador del propio PC nombra localhost, una dirección de bucle o una
// dirección propia; otro nombre que resuelva a 127.0.0.1 sería un ataque de
// re-enlace de DNS.
bool hostPropio(const Peticion& r) {
  std::string host, puerto;
  if (!separarHostPuerto(r.cabecera("Host"), host, puerto)) return false;
  host = minusculas(host);
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host == "localhost") return true;
  auto ip = leerIP(host);
  if (!ip) return false;
  if (esBucle(*ip)) return true;
  if (!ip->is_v4()) return false;
  for (const auto& propia : ipsLocales())
    if (propia == ip->to_string()) return true;
  return false;
}

void barrerTabla(Momento ahora) {
  for (auto it = intentos.begin(); it != intentos.end();) {
    if (it->second.empty() || ahora - it->second.back() >= kVentana) it = intentos.erase(it);
    else ++it;
  }
}

}  // namespace

std::string pinActual() { return *pin.load(); }
void ponerPinActual(std::string nuevo) { pin.store(std::make_shared<const std::string>(std::move(nuevo))); }

std::optional<std::string> nuevoPIN() {
  // Rechazo para que los 9000 valores salgan con la misma probabilidad.
  constexpr std::uint32_t tope = 0xFFFFFFFFu - (0xFFFFFFFFu % 9000u) - 1u;
  for (;;) {
    std::uint32_t v = 0;
    if (!bytesAleatorios(reinterpret_cast<std::uint8_t*>(&v), sizeof v)) return std::nullopt;
    if (v > tope) continue;
    return std::to_string(1000 + v % 9000);
  }
}

bool cargarSecreto() {
  std::string ruta = unirRuta(cfgDir, ".vevodivuz-secreto");
  borrarTemporalesHuerfanos(ruta);
  std::string texto, error;
  if (leerArchivo(ruta, texto, error) == Lectura::ok && texto.size() >= 16) {
    secreto = std::string(recortar(texto));
    return true;
  }
  std::uint8_t bytes[24];
  if (!bytesAleatorios(bytes, sizeof bytes)) return false;
  secreto = hex(bytes, sizeof bytes);
  (void)escribirArchivoAtomico(ruta, secreto, 0600);  // si falla, el secreto dura lo que el proceso
  return true;
}

std::string tokenValido() {
  auto d = sha256(secreto + "|" + pinActual());
  return hex(d.data(), d.size());
}

bool igualesTiempoConstante(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char dif = 0;
  for (std::size_t i = 0; i < a.size(); ++i) dif |= static_cast<unsigned char>(a[i] ^ b[i]);
  return dif == 0;
}

void ponerRelojLogin(RelojLogin r) {
  std::lock_guard lock(muTokens);
  reloj = r ? std::move(r) : RelojLogin([] { return std::chrono::steady_clock::now(); });
}

void vaciarIntentos() {
  std::lock_guard lock(muTokens);
  intentos.clear();
}

std::size_t cantidadIntentos() {
  std::lock_guard lock(muTokens);
  return intentos.size();
}

Respuesta login(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  const std::string& clave = r.ipRemota;
  Momento ahora;
  std::size_t recientes;
  {
    std::lock_guard lock(muTokens);
    ahora = reloj();
    if (intentos.size() > kTablaGrande) barrerTabla(ahora);
    auto& lista = intentos[clave];
    std::vector<Momento> vigentes;
    for (auto m : lista)
      if (ahora - m < kVentana) vigentes.push_back(m);
    lista = std::move(vigentes);
    recientes = lista.size();
  }
  if (recientes >= kMaxFallos)
    return errorResp(429, "demasiados_intentos", "Espera un minuto e inténtalo de nuevo.");

  std::string enviado;
  if (auto j = leerJson(hastaLimite(r.cuerpo, kLimiteLogin)); j.ok()) {
    Decodificador d(j.valor);
    d.texto("pin", enviado);
  }
  if (igualesTiempoConstante(enviado, pinActual())) {
    std::string token = tokenValido();
    {
      std::lock_guard lock(muTokens);
      intentos.erase(clave);
    }
    Respuesta resp = jsonResp(200, mapa({{"token", token}}));
    resp.poner("Set-Cookie", "vevodivuz=" + token + "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
    return resp;
  }
  {
    std::lock_guard lock(muTokens);
    intentos[clave].push_back(ahora);
  }
  return errorResp(401, "pin_malo", "PIN incorrecto. Revisa el número en la ventana del PC.");
}

bool esLocal(const Peticion& r) {
  auto ip = leerIP(r.ipRemota);
  if (!ip || !esBucle(*ip)) return false;
  return hostPropio(r);
}

bool autorizado(const Peticion& r) {
  if (esLocal(r)) return true;
  std::string t = r.cabecera("X-Token");
  if (t.empty()) t = r.cookie("vevodivuz");
  if (t.empty()) return false;
  return igualesTiempoConstante(t, tokenValido());
}

Manejador conAuth(Manejador h) {
  return [h = std::move(h)](const Peticion& r) {
    if (!autorizado(r)) return errorResp(401, "sin_autorizar");
    return h(r);
  };
}

std::optional<Respuesta> rechazoOrigenAjeno(const Peticion& r) {
  if (r.metodo == "GET" || r.metodo == "HEAD" || r.metodo == "OPTIONS") return std::nullopt;
  bool ajena = false;
  if (r.tieneCabecera("Sec-Fetch-Site")) {
    std::string sitio = minusculas(recortar(r.cabecera("Sec-Fetch-Site")));
    ajena = sitio != "same-origin" && sitio != "none";
  } else if (r.tieneCabecera("Origin")) {
    std::string origen(recortar(r.cabecera("Origin")));
    auto sep = origen.find("://");
    std::string oh, op, hh, hp;
    if (sep == std::string::npos || !separarHostPuerto(origen.substr(sep + 3), oh, op) ||
        !separarHostPuerto(r.cabecera("Host"), hh, hp)) {
      ajena = true;  // "null" incluido
    } else {
      std::string esquema = minusculas(origen.substr(0, sep));
      if (op.empty()) op = esquema == "https" ? "443" : "80";
      if (hp.empty()) hp = "80";
      ajena = minusculas(oh) != minusculas(hh) || op != hp;
    }
  }
  if (!ajena) return std::nullopt;
  return errorResp(403, "origen_ajeno", "Petición rechazada: no viene de ZUNEL Vizi.");
}

}  // namespace zv
