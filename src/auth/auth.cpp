#include "auth/auth.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "auth/tabletas.h"
#include "config/config.h"
#include "sistema/sistema.h"

namespace zv {

std::string secreto;

namespace {

std::atomic<std::shared_ptr<const std::string>> pin{std::make_shared<const std::string>()};

constexpr auto kVentana = std::chrono::seconds(60);
constexpr std::size_t kMaxFallos = 5;
// Entre todos los clientes: 20 PIN equivocados en 10 minutos cierran el PIN hasta
// que alguien en el PC lo vuelva a abrir. Probar los 9000 deja de ser cuestión
// de paciencia, aunque se cambie de dirección en cada intento.
constexpr auto kVentanaRed = std::chrono::minutes(10);
constexpr std::size_t kMaxFallosRed = 20;
constexpr std::size_t kLimiteLogin = 4096;
constexpr std::size_t kLargoPin = 4;
// Pasado este tamaño se barren las direcciones sin fallos recientes.
constexpr std::size_t kTablaGrande = 1024;

using Momento = std::chrono::steady_clock::time_point;
struct Cliente {
  std::vector<Momento> fallos;  // los recientes, el más viejo primero
  std::size_t enCurso = 0;      // PIN que se están juzgando ahora
  bool avisado = false;         // esta racha de rechazos ya salió en la consola
};
std::map<std::string, Cliente> intentos;
struct FalloRed {
  Momento cuando;
  std::string clave;
};
std::deque<FalloRed> fallosRed;
std::size_t enCursoRed = 0;
bool pinCerrado = false;  // por intentos desde la red, hasta que el PC lo abra
// El código de emparejamiento del QR: 128 bits al azar, para una sola tableta
// y durante 10 minutos. Solo hay uno vigente a la vez.
constexpr auto kVidaCodigo = std::chrono::minutes(10);
struct Codigo {
  std::string texto;
  Momento creado;
  bool usado = false;
};
std::optional<Codigo> codigoVigente;
// Los de mudanza: uno por tableta que se muda, pocos a la vez.
constexpr auto kVidaMudanza = std::chrono::minutes(2);
constexpr std::size_t kMaxMudanzas = 16;
std::deque<Codigo> mudanzas;
std::mutex muTokens;
RelojLogin reloj = [] { return std::chrono::steady_clock::now(); };
AvisoConsola aviso = escribirLineaConsola;
std::mutex muNombre;
std::function<std::string()> nombreRed;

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

// "host", "host:puerto" o "[v6]:puerto", como los escribe un navegador: un
// nombre (letras, cifras, "-", "_" y "."), una IPv4 o una IPv6 entre corchetes,
// y un puerto de 1 a 65535. Nada si tiene cualquier otra forma.
struct HostPuerto {
  std::string host, puerto;  // el puerto vacío si no viene
};
std::optional<HostPuerto> separarHostPuerto(std::string_view hp) {
  hp = recortar(hp);
  if (hp.empty()) return std::nullopt;
  HostPuerto r;
  std::string_view resto;
  if (hp.front() == '[') {
    auto fin = hp.find(']');
    if (fin == std::string_view::npos) return std::nullopt;
    r.host = std::string(hp.substr(1, fin - 1));
    auto ip = leerIP(r.host);
    if (!ip || !ip->is_v6()) return std::nullopt;
    resto = hp.substr(fin + 1);
  } else {
    auto dos = hp.find(':');
    r.host = std::string(hp.substr(0, dos));
    if (dos != std::string_view::npos) resto = hp.substr(dos);
    auto valido = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    };
    if (r.host.empty() || !std::all_of(r.host.begin(), r.host.end(), valido)) return std::nullopt;
  }
  if (!resto.empty()) {
    auto p = resto.substr(1);
    if (resto.front() != ':' || p.empty() || p.size() > 5) return std::nullopt;
    if (!std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (std::stoul(std::string(p)) > 65535) return std::nullopt;
    r.puerto = std::string(p);
  }
  return r;
}

// Las direcciones y el nombre del PC, leídos de nuevo cada pocos segundos y
// también, como mucho una vez por segundo, cuando llega uno desconocido (un
// adaptador que acaba de conectarse).
class Propios {
 public:
  // `conDominio`: vale también el nombre del equipo seguido de un dominio.
  bool nombra(const std::string& host, bool conDominio) {
    using namespace std::chrono;
    std::lock_guard lock(mu_);
    auto ahora = steady_clock::now();
    if (leido_ == steady_clock::time_point{} || ahora - leido_ > seconds(5)) leer(ahora);
    if (buscar(host, conDominio)) return true;
    if (ahora - leido_ < seconds(1)) return false;
    leer(ahora);
    return buscar(host, conDominio);
  }

 private:
  void leer(std::chrono::steady_clock::time_point ahora) {
    ips_ = direccionesPropias();
    nombre_ = minusculas(nombreEquipo());
    leido_ = ahora;
  }
  bool buscar(const std::string& host, bool conDominio) const {
    if (auto ip = leerIP(host)) {
      std::string texto = ip->to_string();
      return std::find(ips_.begin(), ips_.end(), texto) != ips_.end();
    }
    if (nombre_.empty()) return false;
    return host == nombre_ || (conDominio && host.size() > nombre_.size() &&
                               host.compare(0, nombre_.size(), nombre_) == 0 && host[nombre_.size()] == '.');
  }
  std::mutex mu_;
  std::chrono::steady_clock::time_point leido_{};
  std::vector<std::string> ips_;
  std::string nombre_;
};
Propios propios;

// El Host en minúsculas y sin el punto final; nada si no hay uno solo bien formado.
std::optional<std::string> hostDe(const Peticion& r) {
  if (r.cuantasCabeceras("Host") != 1) return std::nullopt;
  auto hp = separarHostPuerto(r.cabecera("Host"));
  if (!hp) return std::nullopt;
  std::string host = minusculas(hp->host);
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

bool hostDeBucle(const std::string& host) {
  if (host == "localhost") return true;
  auto ip = leerIP(host);
  return ip && esBucle(*ip);
}

// El navegador nombra este PC: localhost, una dirección de bucle, una dirección
// propia o el nombre del equipo, con o sin dominio. Otro nombre que llegue hasta
// aquí sería un ataque de re-enlace de DNS.
bool hostPropio(const Peticion& r) {
  auto host = hostDe(r);
  if (!host) return false;
  if (hostDeBucle(*host) || propios.nombra(*host, true)) return true;
  std::string local = nombreLocal();
  return !local.empty() && *host == local;
}

// Lo que el propio PC puede usar sin token. Un nombre con dominio detrás lo puede
// apuntar a 127.0.0.1 cualquier página de internet (re-enlace de DNS): ese pide token.
bool hostDelPropioPC(const Peticion& r) {
  auto host = hostDe(r);
  if (!host) return false;
  if (hostDeBucle(*host)) return true;
  return !leerIP(*host) && propios.nombra(*host, false);
}

// "http://host[:puerto]", con o sin ruta detrás, es el origen de esta petición.
bool mismoOrigen(std::string_view url, const Peticion& r) {
  url = recortar(url);
  constexpr std::string_view esquema = "http://";
  if (url.size() < esquema.size() || !igualesSinMayusculas(url.substr(0, esquema.size()), esquema)) return false;
  auto resto = url.substr(esquema.size());
  auto o = separarHostPuerto(resto.substr(0, resto.find_first_of("/?#")));
  auto h = separarHostPuerto(r.cabecera("Host"));
  if (!o || !h) return false;
  auto puerto = [](const std::string& p) { return p.empty() ? std::string("80") : p; };
  return igualesSinMayusculas(o->host, h->host) && puerto(o->puerto) == puerto(h->puerto);
}

// Las IPv6 cuentan por su prefijo /64: quien tiene una suele tener millones.
std::string claveCliente(const std::string& ip) {
  auto a = leerIP(std::string_view(ip).substr(0, ip.find('%')));  // fe80::1%eth0: la zona no cuenta
  if (!a) return ip;
  if (a->is_v4()) return a->to_string();
  auto bytes = a->to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

void barrerTabla(Momento ahora) {
  for (auto it = intentos.begin(); it != intentos.end();) {
    const Cliente& c = it->second;
    if (c.enCurso == 0 && (c.fallos.empty() || ahora - c.fallos.back() >= kVentana)) it = intentos.erase(it);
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

bool cargarSecreto(bool* existia) {
  std::string ruta = unirRuta(cfgDir, ".vevodivuz-secreto");
  borrarTemporalesHuerfanos(ruta);
  std::string texto, error;
  bool leido = leerArchivo(ruta, texto, error) == Lectura::ok && texto.size() >= 16;
  if (existia) *existia = leido;
  if (leido) {
    secreto = std::string(recortar(texto));
    return true;
  }
  std::uint8_t bytes[24];
  if (!bytesAleatorios(bytes, sizeof bytes)) return false;
  secreto = hexMinusculas(bytes, sizeof bytes);
  (void)escribirArchivoAtomico(ruta, secreto, 0600);  // si falla, el secreto dura lo que el proceso
  return true;
}

std::string tokenValido() {
  // Cada petición de una tableta lo compara: se calcula una vez por secreto y PIN.
  struct Calculado {
    std::string secreto, pin, token;
  };
  static std::atomic<std::shared_ptr<const Calculado>> ultimo;
  std::string p = pinActual();
  auto c = ultimo.load();
  if (c && c->pin == p && c->secreto == secreto) return c->token;
  auto d = sha256(secreto + "|" + p);
  std::string token = hexMinusculas(d.data(), d.size());
  ultimo.store(std::make_shared<const Calculado>(Calculado{secreto, p, token}));
  return token;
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
  codigoVigente.reset();
  mudanzas.clear();
  fallosRed.clear();
  enCursoRed = 0;
  pinCerrado = false;
}

std::size_t cantidadIntentos() {
  std::lock_guard lock(muTokens);
  return intentos.size();
}

void ponerAvisoConsola(AvisoConsola f) {
  std::lock_guard lock(muTokens);
  aviso = f ? std::move(f) : AvisoConsola(escribirLineaConsola);
}

namespace {

// "45 segundos", "un minuto": lo que de verdad queda, redondeado hacia arriba.
std::string espera(std::chrono::steady_clock::duration d) {
  auto seg = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(d).count());
  if (seg >= 60) {
    auto min = (seg + 59) / 60;
    return min == 1 ? "un minuto" : std::to_string(min) + " minutos";
  }
  return seg == 1 ? "1 segundo" : std::to_string(seg) + " segundos";
}

// Con muTokens tomado: las direcciones que gastaron el presupuesto, la que más primero.
std::string culpables() {
  std::map<std::string, std::size_t> cuenta;
  for (const auto& f : fallosRed) ++cuenta[f.clave];
  std::vector<std::pair<std::string, std::size_t>> orden(cuenta.begin(), cuenta.end());
  std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  constexpr std::size_t kNombradas = 5;
  std::string texto;
  for (std::size_t i = 0; i < orden.size() && i < kNombradas; ++i)
    texto += (i ? ", " : "") + orden[i].first + " (" + std::to_string(orden[i].second) + ")";
  if (orden.size() > kNombradas) texto += " y " + std::to_string(orden.size() - kNombradas) + " direcciones más";
  return texto;
}

std::string cookieSesion(const std::string& token) {
  return "vevodivuz=" + token + "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict";
}

Respuesta conToken(std::string token) {
  Respuesta resp = jsonResp(200, mapa({{"token", token}}));
  resp.poner("Set-Cookie", cookieSesion(token));
  return resp;
}

Respuesta emparejar(const Peticion& r) {
  auto token = emparejarTableta(nombreDesdeNavegador(r.cabecera("User-Agent")), r.ipRemota);
  if (!token) return errorResp(500, "sin_azar", "No se pudo obtener un número aleatorio seguro del sistema.");
  return conToken(std::move(*token));
}

}  // namespace

Respuesta login(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  std::string enviado;
  if (auto j = leerJson(hastaLimite(r.cuerpo, kLimiteLogin)); j.ok()) {
    Decodificador d(j.valor);
    d.texto("pin", enviado);
  }
  const std::string clave = claveCliente(r.ipRemota);

  // Lo que no tiene el largo de un PIN solo puede ser el código del QR: 128 bits
  // no se adivinan, así que ningún presupuesto de intentos lo frena.
  if (enviado.size() != kLargoPin) {
    bool bueno = false;
    {
      std::lock_guard lock(muTokens);
      Momento ahora = reloj();
      if (codigoVigente && !codigoVigente->usado && ahora - codigoVigente->creado < kVidaCodigo &&
          igualesTiempoConstante(enviado, codigoVigente->texto)) {
        codigoVigente->usado = true;
        bueno = true;
      }
      for (auto& m : mudanzas) {
        if (!bueno && !m.usado && ahora - m.creado < kVidaMudanza && igualesTiempoConstante(enviado, m.texto)) {
          m.usado = true;
          bueno = true;
        }
      }
    }
    if (bueno) return emparejar(r);
    return errorResp(401, "pin_malo", "PIN incorrecto. Revisa el número en la ventana del PC.");
  }

  Momento ahora;
  std::optional<Respuesta> rechazo;
  std::string avisar;  // la primera vez de una racha de rechazos
  AvisoConsola avisador;
  {
    std::lock_guard lock(muTokens);
    ahora = reloj();
    if (intentos.size() > kTablaGrande) barrerTabla(ahora);
    while (!fallosRed.empty() && ahora - fallosRed.front().cuando >= kVentanaRed) fallosRed.pop_front();
    std::size_t recientes = 0;
    auto it = intentos.find(clave);
    if (it != intentos.end()) {
      auto& f = it->second.fallos;
      f.erase(f.begin(), std::find_if(f.begin(), f.end(), [&](Momento m) { return ahora - m < kVentana; }));
      recientes = f.size() + it->second.enCurso;
    }
    if (pinCerrado || fallosRed.size() + enCursoRed >= kMaxFallosRed) {
      rechazo = errorResp(429, "pin_bloqueado",
                          "El PIN está bloqueado por intentos desde la red: empareja con el código QR del PC o "
                          "desbloquéalo allí.");
    } else if (recientes >= kMaxFallos) {
      auto& c = it->second;
      // Se vuelve a juzgar cuando sale de la ventana el fallo que hace el quinto;
      // si aún se están juzgando los que faltan, como mucho la ventana entera.
      std::chrono::steady_clock::duration queda = kVentana;
      if (c.fallos.size() >= kMaxFallos) queda = c.fallos[c.fallos.size() - kMaxFallos] + kVentana - ahora;
      rechazo = errorResp(429, "demasiados_intentos", "Espera " + espera(queda) + " e inténtalo de nuevo.");
      rechazo->poner("Retry-After", std::to_string(std::chrono::ceil<std::chrono::seconds>(queda).count()));
      if (!c.avisado) {
        c.avisado = true;
        avisar = "Demasiados PIN incorrectos desde " + r.ipRemota + " (" + std::to_string(c.fallos.size()) +
                 " en el último minuto): se rechazan sus intentos.";
      }
    } else {
      Cliente& c = intentos[clave];
      ++c.enCurso;
      c.avisado = false;
      ++enCursoRed;
    }
    avisador = aviso;
  }
  if (!avisar.empty()) avisador(fechaHoraLocal() + "  " + avisar);
  if (rechazo) return std::move(*rechazo);

  bool bueno = igualesTiempoConstante(enviado, pinActual());
  {
    std::lock_guard lock(muTokens);
    --enCursoRed;
    Cliente& c = intentos[clave];
    --c.enCurso;
    if (!bueno) {
      c.fallos.push_back(ahora);
      fallosRed.push_back({ahora, clave});
      if (!pinCerrado && fallosRed.size() >= kMaxFallosRed) {
        pinCerrado = true;
        avisar = "Demasiados PIN incorrectos desde la red (" + std::to_string(fallosRed.size()) +
                 " en 10 minutos, desde " + culpables() +
                 "): el PIN queda bloqueado. Empareja con el código QR o pulsa «Volver a permitir el PIN» en la "
                 "configuración del PC.";
        avisador = aviso;
      }
    } else if (c.enCurso == 0) {
      intentos.erase(clave);
    } else {
      c.fallos.clear();
    }
  }
  if (!avisar.empty()) avisador(fechaHoraLocal() + "  " + avisar);
  if (bueno) return emparejar(r);
  return errorResp(401, "pin_malo", "PIN incorrecto. Revisa el número en la ventana del PC.");
}

bool pinBloqueado() {
  std::lock_guard lock(muTokens);
  return pinCerrado;
}

Respuesta permitirPin(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  if (!esLocal(r)) return errorResp(403, "solo_en_el_pc", "Esto solo se puede hacer en el propio PC.");
  AvisoConsola avisador;
  bool estaba;
  {
    std::lock_guard lock(muTokens);
    estaba = pinCerrado;
    pinCerrado = false;
    fallosRed.clear();
    for (auto& [clave, c] : intentos) c.fallos.clear();
    avisador = aviso;
  }
  if (estaba) avisador(fechaHoraLocal() + "  El PIN vuelve a estar permitido.");
  return jsonResp(200, mapa({{"mensaje", "El PIN vuelve a estar permitido."}}));
}

std::optional<CodigoEmparejamiento> codigoEmparejamiento() {
  std::lock_guard lock(muTokens);
  Momento ahora = reloj();
  if (!codigoVigente || codigoVigente->usado || ahora - codigoVigente->creado >= kVidaCodigo) {
    std::uint8_t bytes[16];
    if (!bytesAleatorios(bytes, sizeof bytes)) return std::nullopt;
    codigoVigente = Codigo{hexMinusculas(bytes, sizeof bytes), ahora, false};
  }
  auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(codigoVigente->creado + kVidaCodigo - ahora);
  return CodigoEmparejamiento{codigoVigente->texto, queda};
}

Manejador emparejamiento(std::int64_t puerto) {
  return [puerto](const Peticion& r) {
    if (!esLocal(r)) return errorResp(403, "solo_en_el_pc", "Esto solo se puede ver en el propio PC.");
    auto c = codigoEmparejamiento();
    if (!c) return errorResp(500, "sin_azar", "No se pudo obtener un número aleatorio seguro del sistema.");
    Json ips = Json::array();
    for (auto& ip : ipsLocales()) ips.push_back(ip);
    return jsonResp(200, mapa({{"codigo", c->codigo},
                               {"direcciones", std::move(ips)},
                               {"nombre_red", nombreLocal()},
                               {"pin", pinActual()},
                               {"pin_bloqueado", pinBloqueado()},
                               {"puerto", puerto},
                               {"vence_en_ms", static_cast<std::int64_t>(c->queda.count())}}));
  };
}

void ponerNombreLocal(std::function<std::string()> f) {
  std::lock_guard lock(muNombre);
  nombreRed = std::move(f);
}

std::string nombreLocal() {
  std::function<std::string()> f;
  {
    std::lock_guard lock(muNombre);
    f = nombreRed;
  }
  return f ? minusculas(f()) : std::string();
}

Respuesta mudanza(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  // El propio PC no se muda: sus enlaces siguen en localhost.
  if (esLocal(r)) return errorResp(403, "solo_tabletas", "Esto solo lo pide una tableta emparejada.");
  std::uint8_t bytes[16];
  if (!bytesAleatorios(bytes, sizeof bytes))
    return errorResp(500, "sin_azar", "No se pudo obtener un número aleatorio seguro del sistema.");
  Codigo c{hexMinusculas(bytes, sizeof bytes), {}, false};
  {
    std::lock_guard lock(muTokens);
    c.creado = reloj();
    while (!mudanzas.empty() && (mudanzas.size() >= kMaxMudanzas || mudanzas.front().usado ||
                                 c.creado - mudanzas.front().creado >= kVidaMudanza))
      mudanzas.pop_front();
    mudanzas.push_back(c);
  }
  return jsonResp(200, mapa({{"codigo", c.texto},
                             {"vence_en_ms", static_cast<std::int64_t>(
                                                 std::chrono::duration_cast<std::chrono::milliseconds>(kVidaMudanza).count())}}));
}

bool origenDelPropioPC(const Peticion& r) {
  if (r.cuantasCabeceras("Origin") != 1 || r.cuantasCabeceras("Host") != 1) return false;
  const std::string origen = r.cabecera("Origin");
  std::string_view url = recortar(origen);
  constexpr std::string_view esquema = "http://";
  if (url.size() < esquema.size() || !igualesSinMayusculas(url.substr(0, esquema.size()), esquema)) return false;
  auto o = separarHostPuerto(url.substr(esquema.size()));
  auto h = separarHostPuerto(r.cabecera("Host"));
  if (!o || !h || o->puerto != h->puerto) return false;
  std::string host = minusculas(o->host);
  if (hostDeBucle(host)) return false;
  std::string local = nombreLocal();
  return propios.nombra(host, true) || (!local.empty() && host == local);
}

bool esLocal(const Peticion& r) {
  auto ip = leerIP(r.ipRemota);
  if (!ip || !esBucle(*ip)) return false;
  return hostDelPropioPC(r);
}

namespace {

std::string tokenDe(const Peticion& r) {
  std::string t = r.cabecera("X-Token");
  if (t.empty()) t = r.cookie("vevodivuz");
  return t;
}

// Quién hace la petición: el PC, una tableta por su token, una de antes con el
// token antiguo, o nadie.
struct Quien {
  enum { nadie, pc, tableta, antigua } tipo = nadie;
  std::string id;
};

Quien quien(const Peticion& r) {
  if (esLocal(r)) return {Quien::pc, {}};
  std::string t = tokenDe(r);
  if (t.empty()) return {};
  if (auto id = tabletaDeToken(t)) return {Quien::tableta, std::move(*id)};
  if (antiguoVigente() && igualesTiempoConstante(t, tokenValido())) return {Quien::antigua, {}};
  return {};
}

}  // namespace

bool autorizado(const Peticion& r) { return quien(r).tipo != Quien::nadie; }

Manejador conAuth(Manejador h) {
  return [h = std::move(h)](const Peticion& r) {
    Quien q = quien(r);
    if (q.tipo == Quien::nadie) return errorResp(401, "sin_autorizar");
    if (q.tipo == Quien::tableta) notarUso(q.id, r.ipRemota);
    Respuesta resp = h(r);
    if (q.tipo == Quien::antigua) {
      // Una tableta de antes recibe aquí su propio token, y el antiguo deja de hacerle falta.
      if (auto nuevo = migrarTableta(nombreDesdeNavegador(r.cabecera("User-Agent")), r.ipRemota)) {
        resp.poner("X-Token-Nuevo", *nuevo);
        resp.poner("Set-Cookie", cookieSesion(*nuevo));
      }
    }
    return resp;
  };
}

Respuesta tabletas(const Peticion& r) {
  std::string actual;
  if (auto id = tabletaDeToken(tokenDe(r)); id && !esLocal(r)) actual = *id;
  if (r.metodo == "POST") {
    auto j = leerJson(hastaLimite(r.cuerpo, kLimiteLogin));
    if (!j.ok() || !j.valor.is_object()) return errorResp(400, "json_malo", "La petición no se entiende.");
    Decodificador d(j.valor);
    std::string id;
    bool todas = false;
    d.texto("desconectar", id);
    d.logico("desconectar_todas", todas);
    if (todas) desconectarTodas();
    else if (id.empty()) return errorResp(400, "json_malo", "La petición no se entiende.");
    else if (!desconectarTableta(id)) return errorResp(404, "no_encontrada", "Esa tableta ya no está emparejada.");
  } else if (r.metodo != "GET" && r.metodo != "HEAD") {
    return errorResp(405, "metodo");
  }
  return jsonResp(200, mapa({{"tabletas", listaTabletas(actual)}}));
}

std::optional<Respuesta> guardiaToken(const Peticion& r) {
  if (autorizado(r)) return std::nullopt;
  return errorResp(401, "sin_autorizar");
}

std::optional<Respuesta> rechazoHostAjeno(const Peticion& r) {
  if (hostPropio(r)) return std::nullopt;
  return errorResp(403, "host_ajeno", "Petición rechazada: la dirección no es la de este PC.");
}

std::optional<Respuesta> rechazoOrigenAjeno(const Peticion& r) {
  if (r.metodo == "GET" || r.metodo == "HEAD" || r.metodo == "OPTIONS") return std::nullopt;
  std::size_t origenes = r.cuantasCabeceras("Origin"), sitios = r.cuantasCabeceras("Sec-Fetch-Site");
  bool ajena = origenes > 1 || sitios > 1;
  if (!ajena && sitios) {
    std::string sitio = minusculas(recortar(r.cabecera("Sec-Fetch-Site")));
    ajena = sitio != "same-origin" && sitio != "none";
  }
  if (!ajena && origenes) ajena = !mismoOrigen(r.cabecera("Origin"), r);  // "null" incluido
  if (!ajena && !origenes && !sitios && r.tieneCabecera("Referer")) ajena = !mismoOrigen(r.cabecera("Referer"), r);
  if (!ajena) return std::nullopt;
  return errorResp(403, "origen_ajeno", "Petición rechazada: no viene de ZUNEL Vizi.");
}

}  // namespace zv
