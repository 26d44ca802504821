#include "http/servidor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/peticion_beast.h"
#include "http/trabajadores.h"
#include "sistema/sistema.h"

namespace zv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Tras rechazar sin leer el cuerpo, lo que aún llegue se tira durante este rato.
constexpr auto kDescarte = 2s;
// Cada cuánto se mira si las conexiones bajaron tras una avalancha.
constexpr auto kCadaMemoria = 3s;
constexpr std::size_t kAvalancha = 64;
// Búfer de envío de cada conexión: sin tope, el sistema le da megas a una
// respuesta que nadie lee, y su avance solo se vería a saltos de megas.
constexpr int kEnvio = 64 * 1024;

class Sesion;

// Tipos fijos y no borrados: cada operación de una conexión pasa por su strand sin
// copiar ni consultar un ejecutor genérico.
using Hebra = asio::strand<asio::io_context::executor_type>;
using SocketHebra = tcp::socket::rebind_executor<Hebra>::other;
using Canal = beast::basic_stream<tcp, Hebra>;

// Un cliente para el tope por dirección: la IPv4 entera (también mapeada en
// IPv6) y la IPv6 por su /64, que quien tiene una tiene millones.
using Clave = std::array<std::uint8_t, 16>;
struct HashClave {
  std::size_t operator()(const Clave& c) const noexcept {
    std::uint64_t a, b;
    std::memcpy(&a, c.data(), 8);
    std::memcpy(&b, c.data() + 8, 8);
    return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};

// Nada para el bucle local: el propio PC no tiene tope.
std::optional<Clave> claveDe(const asio::ip::address& ip) {
  if (ip.is_v4()) {
    if (ip.to_v4().is_loopback()) return std::nullopt;
    return asio::ip::make_address_v6(asio::ip::v4_mapped, ip.to_v4()).to_bytes();
  }
  auto v6 = ip.to_v6();
  if (v6.is_v4_mapped()) return claveDe(asio::ip::make_address_v4(asio::ip::v4_mapped, v6));
  if (v6.is_loopback()) return std::nullopt;
  Clave c = v6.to_bytes();
  std::fill(c.begin() + 8, c.end(), std::uint8_t{0});
  return c;
}

// Un flujo de eventos no está nunca ocioso: ningún desalojo lo elige.
enum class Fase { ocupada, esperando, escribiendo, flujo };

// Lo que el registro sabe de una sesión; todo bajo Registro::mu.
struct Puesto {
  std::weak_ptr<Sesion> sesion;
  Fase fase = Fase::ocupada;
  Reloj::time_point desde;  // empezó a esperar o su respuesta avanzó por última vez
  bool retirado = false;    // desalojada o cerrada: ya no vuelve a ninguna lista
  std::optional<std::list<Puesto*>::iterator> enFase, enTodas, enSuyas, enFlujos;
  std::list<Puesto*>* suyas = nullptr;
  Clave clave{};
};

// Las conexiones abiertas, las que esperan petición y las que escriben, cada
// lista por orden de su último movimiento; y las de cada dirección. A tope, la
// más ociosa deja su sitio: mover una sesión o elegirla no recorre nada.
struct Registro {
  std::mutex mu;
  std::list<Puesto*> todas, esperando, escribiendo;
  std::unordered_map<Clave, std::list<Puesto*>, HashClave> porDireccion;
  std::unordered_map<Clave, std::list<Puesto*>, HashClave> flujosPorDireccion;  // del más viejo al más nuevo
  std::atomic<std::size_t> abiertas{0}, flujos{0};

  std::list<Puesto*>* lista(Fase f) {
    if (f == Fase::esperando) return &esperando;
    if (f == Fase::escribiendo) return &escribiendo;
    return nullptr;
  }

  // Entra ya esperando petición: a tope, las que nunca pidieron nada salen en el
  // orden en que llegaron.
  void alta(Puesto& p, const std::optional<Clave>& clave) {
    std::lock_guard lock(mu);
    p.enTodas = todas.insert(todas.end(), &p);
    poner(p, Fase::esperando);
    if (!clave) return;
    p.clave = *clave;
    p.suyas = &porDireccion[*clave];
    p.enSuyas = p.suyas->insert(p.suyas->end(), &p);
  }

  void baja(Puesto& p) {
    std::lock_guard lock(mu);
    quitar(p);
    if (p.enTodas) todas.erase(*p.enTodas);
    p.enTodas.reset();
  }

  void cambiar(Puesto& p, Fase f) {
    std::lock_guard lock(mu);
    if (!p.retirado && p.fase != f) poner(p, f);
  }

  // Con mu tomado.
  void poner(Puesto& p, Fase f) {
    if (p.enFase) lista(p.fase)->erase(*p.enFase);
    p.enFase.reset();
    p.fase = f;
    p.desde = Reloj::now();
    if (auto* l = lista(f)) p.enFase = l->insert(l->end(), &p);
  }

  // La respuesta avanzó: al final de las que escriben.
  void avance(Puesto& p) {
    std::lock_guard lock(mu);
    if (p.retirado || p.fase != Fase::escribiendo || !p.enFase) return;
    p.desde = Reloj::now();
    escribiendo.splice(escribiendo.end(), escribiendo, *p.enFase);
  }

  // Con mu tomado: la sesión sale de las listas de ociosas y de su dirección.
  void quitar(Puesto& p) {
    p.retirado = true;
    if (p.enFase) lista(p.fase)->erase(*p.enFase);
    p.enFase.reset();
    p.fase = Fase::ocupada;
    if (p.enSuyas) {
      p.suyas->erase(*p.enSuyas);
      if (p.suyas->empty()) porDireccion.erase(p.clave);
    }
    p.enSuyas.reset();
    p.suyas = nullptr;
    if (p.enFlujos) {
      auto it = flujosPorDireccion.find(p.clave);
      it->second.erase(*p.enFlujos);
      if (it->second.empty()) flujosPorDireccion.erase(it);
    }
    p.enFlujos.reset();
  }

  // La sesión pasa a flujo; si su cliente ya tiene `tope` flujos, el más viejo sale
  // de las listas y se devuelve para cerrarlo.
  std::shared_ptr<Sesion> hacerFlujo(Puesto& p, std::size_t tope) {
    std::lock_guard lock(mu);
    if (p.retirado) return nullptr;
    poner(p, Fase::flujo);
    if (!p.suyas) return nullptr;  // el bucle local no tiene tope
    auto& l = flujosPorDireccion[p.clave];
    p.enFlujos = l.insert(l.end(), &p);
    if (!tope || l.size() <= tope) return nullptr;
    Puesto* viejo = l.front();
    quitar(*viejo);
    return viejo->sesion.lock();
  }

  void retirar(Puesto& p) {
    std::lock_guard lock(mu);
    quitar(p);
  }

  // Con mu tomado: la que más lleva esperando petición o con la respuesta sin
  // avanzar; nada si todas están en un manejador. Una respuesta que avanza
  // acaba de moverse y queda detrás de todas las paradas.
  Puesto* masOciosa() {
    Puesto* e = esperando.empty() ? nullptr : esperando.front();
    Puesto* w = escribiendo.empty() ? nullptr : escribiendo.front();
    if (!e || !w) return e ? e : w;
    return w->desde < e->desde ? w : e;
  }

  // Con mu tomado: lo mismo entre las de una dirección, que son pocas.
  static Puesto* masOciosaDe(const std::list<Puesto*>& suyas) {
    Puesto* mejor = nullptr;
    for (Puesto* p : suyas)
      if ((p->fase == Fase::esperando || p->fase == Fase::escribiendo) && (!mejor || p->desde < mejor->desde)) mejor = p;
    return mejor;
  }
};

// Sin cuerpo por norma: la respuesta lleva solo su cabecera.
bool sinCuerpo(int estado) { return (estado >= 100 && estado < 200) || estado == 204 || estado == 304; }

bool valeEnCabecera(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// La cabecera de una respuesta, escrita de una vez; el cuerpo sale detrás tal cual.
// `largo` vacío: sin Content-Length (un flujo, que dura hasta cerrarse).
std::string cabeceraRespuesta(int estado, unsigned version, const Cabeceras& cabeceras, std::optional<std::size_t> largo,
                              bool seguir) {
  std::string r;
  r.reserve(256);
  r.append(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ").append(std::to_string(estado)).append(1, ' ');
  auto razon = http::obsolete_reason(static_cast<http::status>(estado));
  r.append(razon.data(), razon.size()).append("\r\n");
  for (const auto& [k, v] : cabeceras) {
    // Lo que parte una línea partiría la respuesta: esa cabecera no sale.
    if (k.empty() || !valeEnCabecera(k) || !valeEnCabecera(v)) continue;
    if (igualesSinMayusculas(k, "Content-Length") || igualesSinMayusculas(k, "Transfer-Encoding") ||
        igualesSinMayusculas(k, "Connection"))
      continue;
    r.append(k).append(": ").append(v).append("\r\n");
  }
  if (largo && !sinCuerpo(estado)) r.append("Content-Length: ").append(std::to_string(*largo)).append("\r\n");
  if (version == 10 && seguir) r.append("Connection: keep-alive\r\n");
  if (version != 10 && !seguir) r.append("Connection: close\r\n");
  r.append("\r\n");
  return r;
}

Respuesta atenderSinExcepciones(const Manejador& h, const Peticion& p) {
  try {
    return h(p);
  } catch (...) {
    return errorResp(500, "interno", "Error interno del servidor.");
  }
}

Previa previaSinExcepciones(const Previo& previo, const Peticion& p) {
  if (!previo) return {};
  try {
    return previo(p);
  } catch (...) {
    Previa r;
    r.rechazo = errorResp(500, "interno", "Error interno del servidor.");
    return r;
  }
}

// Lo que un difusor ve de una sesión en flujo. Lo pendiente se cuenta aquí, fuera
// del strand, para cerrar sin encolar más a quien no lee.
class OyenteSesion : public Oyente {
 public:
  OyenteSesion(std::weak_ptr<Sesion> s, std::size_t tope) : sesion_(std::move(s)), tope_(tope) {}
  void enviar(std::shared_ptr<const std::string> bytes) override;
  bool abierto() const override { return abierto_; }
  void cerrar() override;
  void cerrado() { abierto_ = false; }
  void escribiendo(std::size_t n) { enVuelo_ = n; }
  void escrito(std::size_t n) {
    enVuelo_ = 0;
    pendiente_ -= n;
  }

 private:
  std::weak_ptr<Sesion> sesion_;
  std::size_t tope_;
  std::atomic<std::size_t> pendiente_{0};  // en cola, lo que se está escribiendo incluido
  std::atomic<std::size_t> enVuelo_{0};
  std::atomic<bool> abierto_{true};
};

// Una conexión: leer, atender, escribir y vuelta a leer, todo en su strand.
class Sesion : public std::enable_shared_from_this<Sesion> {
 public:
  Sesion(SocketHebra s, tcp::endpoint remoto, const OpcionesServidor& op, const Manejador& h, const Bloquea& bloquea,
         const Previo& previo, Trabajadores& trabajadores, Registro& reg)
      : stream_(std::move(s)),
        buf_(op.maxCabecera + 65536),
        remoto_(remoto),
        ipRemota_(textoIP(remoto.address())),
        op_(op),
        h_(h),
        bloquea_(bloquea),
        previo_(previo),
        trabajadores_(trabajadores),
        reg_(reg) {
    ++reg_.abiertas;
    beast::error_code ec;
    stream_.socket().set_option(asio::socket_base::send_buffer_size(kEnvio), ec);
    // Las escrituras directas vuelven en vez de esperar si el búfer está lleno.
    stream_.socket().non_blocking(true, ec);
  }
  ~Sesion() {
    if (oyente_) {
      oyente_->cerrado();
      --reg_.flujos;
    }
    reg_.baja(puesto_);
    --reg_.abiertas;
  }

  void iniciar(const std::optional<Clave>& clave) {
    puesto_.sesion = weak_from_this();
    reg_.alta(puesto_, clave);
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->leer(); });
  }

  // Desde cualquier hilo: la conexión se cierra en su strand.
  void cerrarLuego() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->cerrar(); });
  }

  // Desde cualquier hilo: los bytes de un evento a la cola del flujo.
  void encolarLuego(std::shared_ptr<const std::string> bytes) {
    asio::post(stream_.get_executor(), [self = shared_from_this(), b = std::move(bytes)]() mutable {
      self->encolar(std::move(b));
    });
  }

 private:
  void leer() {
    if (cerrada_) return;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(op_.maxCabecera));
    parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());  // lo que pase del tope se descarta
    reg_.cambiar(puesto_, Fase::esperando);
    stream_.expires_after(op_.lectura);  // plazo absoluto para la petición entera
    http::async_read_header(stream_, buf_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->alLeerCabecera(ec); });
  }

  // Con las cabeceras se decide si la petición sigue: un rechazo sale sin leer el
  // cuerpo (y sin "100 Continue"), y si no, cuánto cuerpo se guarda.
  void alLeerCabecera(beast::error_code ec) {
    if (ec) return falloLectura(ec);
    pet_ = aPeticion(parser_->get(), {}, ipRemota_, remoto_.port());
    Previa previa = previaSinExcepciones(previo_, pet_);
    bool conCuerpo = !parser_->is_done();
    if (previa.rechazo) return escribir(std::move(*previa.rechazo), conCuerpo);
    auto& cuerpo = parser_->get().body();
    cuerpo.tope = previa.maxCuerpo ? std::min(previa.maxCuerpo, op_.maxCuerpo) : op_.maxCuerpo;
    if (conCuerpo && parser_->get()[http::field::expect] == "100-continue") {
      continuar_.emplace(http::status::continue_, 11);
      http::async_write(stream_, *continuar_, [self = shared_from_this()](beast::error_code e, std::size_t) {
        self->continuar_.reset();
        if (e) return self->cerrar();
        self->leerCuerpo();
      });
      return;
    }
    leerCuerpo();
  }

  void leerCuerpo() {
    if (parser_->is_done()) return atender();
    http::async_read(stream_, buf_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->falloLectura(ec);
      self->atender();
    });
  }

  void falloLectura(beast::error_code ec) {
    if (ec == http::error::header_limit) return responderError(431, "Cabeceras demasiado grandes");
    if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message)
      return responderError(400, "Petición mal formada");
    cerrar();
  }

  void atender() {
    reg_.cambiar(puesto_, Fase::ocupada);
    pet_.cuerpo = std::move(parser_->get().body().datos);
    Peticion p = std::move(pet_);
    bool aparte = false;
    try {
      aparte = bloquea_ && bloquea_(p);
    } catch (...) {
    }
    if (aparte) {
      bool encargado = trabajadores_.encargar([self = shared_from_this(), p = std::move(p)] {
        try {
          Respuesta r = atenderSinExcepciones(self->h_, p);
          asio::post(self->stream_.get_executor(),
                     [self, r = std::move(r)]() mutable { self->escribir(std::move(r)); });
        } catch (...) {
          // Sin memoria ni para responder: al soltar `self` la conexión se cierra.
        }
      });
      if (!encargado) escribir(errorResp(503, "ocupado", "El PC no puede atender ahora; inténtalo de nuevo."), true);
      return;
    }
    escribir(atenderSinExcepciones(h_, p));
  }

  // La respuesta sale a pasos: cada paso que avanza renueva el plazo sin avance,
  // dentro del plazo de la respuesta entera. Los bytes de `resp_` no se copian.
  void escribir(Respuesta&& r, bool cerrarTras = false) {
    if (cerrada_) return;
    if (r.flujo && !cerrarTras) return empezarFlujo(std::move(r));
    resp_ = std::move(r);
    bool cabecera = parser_ && parser_->is_header_done();
    std::string_view cuerpo = resp_.bytes();
    if (sinCuerpo(resp_.estado) && !cuerpo.empty()) return cerrar();
    seguir_ = cabecera && parser_->get().keep_alive() && !cerrarTras;
    try {
      cabecera_ = cabeceraRespuesta(resp_.estado, cabecera ? parser_->get().version() : 11, resp_.cabeceras,
                                    cuerpo.size(), seguir_);
    } catch (...) {
      return cerrar();
    }
    if (cabecera && parser_->get().method() == http::verb::head) cuerpo = {};  // la longitud queda en la cabecera
    trozos_ = {asio::const_buffer(cabecera_.data(), cabecera_.size()), asio::const_buffer(cuerpo.data(), cuerpo.size())};
    // Casi siempre cabe entera en el búfer del sistema: sale ya, sin esperar turno ni armar plazos.
    beast::error_code ec;
    std::size_t n = stream_.socket().write_some(trozos_, ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return cerrar();
    if (consumir(ec ? 0 : n)) return acabarRespuesta();
    finEscritura_ = Reloj::now() + op_.escritura;
    reg_.cambiar(puesto_, Fase::escribiendo);
    escribirPaso();
  }

  // Quita lo ya enviado; verdadero si no queda nada.
  bool consumir(std::size_t n) {
    std::size_t deCabecera = std::min(n, trozos_[0].size());
    trozos_[0] += deCabecera;
    trozos_[1] += n - deCabecera;
    return !trozos_[0].size() && !trozos_[1].size();
  }

  void acabarRespuesta() {
    cabecera_.clear();
    resp_ = {};
    if (seguir_) leer();
    else terminar();
  }

  void escribirPaso() {
    auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(finEscritura_ - Reloj::now());
    if (resto <= 0ms) return cerrar();
    stream_.expires_after(std::min(op_.sinAvance, resto));
    stream_.async_write_some(trozos_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->alEscribir(ec, n);
    });
  }

  void alEscribir(beast::error_code ec, std::size_t n) {
    if (ec) return cerrar();
    if (consumir(n)) return acabarRespuesta();
    if (n) reg_.avance(puesto_);
    escribirPaso();
  }

  // Un flujo de eventos: la cabecera, sin largo, y la conexión queda abierta hasta
  // que se cierre. No vuelve a leer peticiones ni cuenta como ociosa.
  void empezarFlujo(Respuesta&& r) {
    std::string cabecera;
    try {
      cabecera = cabeceraRespuesta(r.estado, parser_->get().version(), r.cabeceras, std::nullopt, false);
    } catch (...) {
      return cerrar();
    }
    oyente_ = std::make_shared<OyenteSesion>(weak_from_this(), op_.pendienteFlujo);
    ++reg_.flujos;
    if (auto viejo = reg_.hacerFlujo(puesto_, op_.flujosPorDireccion)) viejo->cerrarLuego();
    parser_.reset();
    buf_.clear();
    buf_.shrink_to_fit();
    stream_.expires_never();
    vigilarCierre();
    oyente_->enviar(std::make_shared<const std::string>(std::move(cabecera)));
    try {
      r.flujo(oyente_);
    } catch (...) {
      cerrar();
    }
  }

  // El cliente no manda nada más: una lectura que termina es que se fue.
  void vigilarCierre() {
    stream_.async_read_some(buf_.prepare(512), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->cerrar();
      self->vigilarCierre();
    });
  }

  void encolar(std::shared_ptr<const std::string> bytes) {
    if (cerrada_) return;
    cola_.push_back(std::move(bytes));
    if (cola_.size() == 1) escribirFlujo();
  }

  void escribirFlujo() {
    oyente_->escribiendo(cola_.front()->size());
    stream_.expires_after(op_.escritura);
    asio::async_write(stream_, asio::buffer(*cola_.front()),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->alEscribirFlujo(ec); });
  }

  void alEscribirFlujo(beast::error_code ec) {
    if (ec) return cerrar();
    oyente_->escrito(cola_.front()->size());
    cola_.pop_front();
    if (!cola_.empty()) escribirFlujo();
  }

  void responderError(int estado, const char* texto) {
    Respuesta r;
    r.estado = estado;
    r.poner("Content-Type", "text/plain; charset=utf-8");
    r.poner("X-Content-Type-Options", "nosniff");
    r.cuerpo = std::string(texto) + "\n";
    escribir(std::move(r), true);
  }

  // Cierre ordenado: fin de envío y, un rato, se lee y se tira lo que el cliente
  // aún mande. Cerrar con datos sin leer manda un RST, y el cliente puede perder
  // la respuesta que ya le llegó.
  void terminar() {
    if (cerrada_) return;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return cerrar();
    parser_.reset();
    buf_.clear();
    reg_.cambiar(puesto_, Fase::esperando);
    stream_.expires_after(kDescarte);
    descartar();
  }

  void descartar() {
    // Se lee en el búfer de la conexión sin confirmar nada: se pisa cada vez.
    stream_.async_read_some(buf_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->cerrar();
      self->descartar();
    });
  }

  void cerrar() {
    if (cerrada_) return;
    cerrada_ = true;
    if (oyente_) oyente_->cerrado();
    reg_.retirar(puesto_);
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  Canal stream_;
  beast::flat_buffer buf_;
  tcp::endpoint remoto_;
  std::string ipRemota_;
  std::optional<http::request_parser<CuerpoAcotado>> parser_;
  Peticion pet_;  // las cabeceras, mientras se lee el cuerpo
  std::optional<http::response<http::empty_body>> continuar_;
  Respuesta resp_;  // dueña de los bytes que se envían
  std::string cabecera_;
  std::array<asio::const_buffer, 2> trozos_;  // lo que falta de la cabecera y del cuerpo
  bool seguir_ = false;                         // tras la respuesta, otra petición por la misma conexión
  Reloj::time_point finEscritura_;
  bool cerrada_ = false;
  std::shared_ptr<OyenteSesion> oyente_;  // solo en flujo
  std::deque<std::shared_ptr<const std::string>> cola_;

  const OpcionesServidor& op_;
  const Manejador& h_;
  const Bloquea& bloquea_;
  const Previo& previo_;
  Trabajadores& trabajadores_;
  Registro& reg_;
  Puesto puesto_;
};

void OyenteSesion::enviar(std::shared_ptr<const std::string> bytes) {
  if (!abierto_) return;
  auto s = sesion_.lock();
  if (!s) return;
  // Cuenta lo que espera detrás del evento que se está escribiendo: unos ajustes de
  // casi 1 MiB llegan a quien lee despacio, y quien no lee acaba cerrado por el
  // siguiente grande o por el plazo de escritura.
  if (pendiente_.fetch_add(bytes->size()) - enVuelo_ >= tope_) {
    abierto_ = false;
    s->cerrarLuego();
    return;
  }
  s->encolarLuego(std::move(bytes));
}

void OyenteSesion::cerrar() {
  abierto_ = false;
  if (auto s = sesion_.lock()) s->cerrarLuego();
}

// La E/S no bloquea nunca: la mitad de los núcleos y nunca más de dos. Cada hilo de
// más se disputa el mismo planificador y gasta más CPU por petición de la que añade.
std::size_t hilosPorDefecto() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 2); }

OpcionesServidor conHilos(OpcionesServidor o) {
  if (!o.hilos) o.hilos = hilosPorDefecto();
  return o;
}

}  // namespace

// El orden de los miembros importa: al destruirse, el io_context suelta las
// sesiones pendientes, que aún tocan el registro y los trabajadores.
struct Servidor::Impl {
  OpcionesServidor op;
  Manejador h;
  Bloquea bloquea;
  Previo previo;
  Registro reg;
  std::size_t tope = 0;
  asio::io_context ioc;
  asio::executor_work_guard<asio::io_context::executor_type> trabajo{ioc.get_executor()};
  Hebra hebra{asio::make_strand(ioc)};
  tcp::acceptor aceptor{hebra};
  asio::steady_timer pausa{hebra};
  asio::steady_timer memoria{hebra};
  std::size_t pico = 0;  // conexiones abiertas a la vez desde la última devolución de memoria
  int fallosSeguidos = 0;
  std::atomic<bool> parado{false};
  Trabajadores trabajadores;

  explicit Impl(OpcionesServidor o)
      : op(conHilos(o)), ioc(static_cast<int>(op.hilos)), trabajadores(op.trabajadores) {
    // El servidor nace antes que los demás hilos del programa, que aún no tienen montón.
    prepararMontones(op.hilos);
  }

  // Con reg.mu tomado: sale de las listas; quien llama la cierra al soltar el candado.
  std::shared_ptr<Sesion> desalojar(Puesto& p) {
    reg.quitar(p);
    return p.sesion.lock();
  }

  void aceptar() {
    if (parado) return;
    aceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, SocketHebra s) {
      if (parado) return;
      if (ec) return alFallarAceptar(ec);
      fallosSeguidos = 0;
      admitir(std::move(s));
      pico = std::max<std::size_t>(pico, reg.abiertas);
      aceptar();
    });
  }

  // A tope se hace sitio cerrando la más ociosa; si todas están en un
  // manejador, el cliente nuevo espera a otra vez. Un cliente con todas sus conexiones hace sitio
  // cerrando la más ociosa de las suyas: así no echa a nadie más y, si es
  // alguien legítimo tras un vecino del mismo /64, entra igual.
  void admitir(SocketHebra s) {
    beast::error_code ec;
    tcp::endpoint remoto = s.remote_endpoint(ec);
    if (ec) return;
    std::optional<Clave> clave = claveDe(remoto.address());
    std::shared_ptr<Sesion> fuera;
    {
      std::lock_guard lock(reg.mu);
      auto suyas = clave ? reg.porDireccion.find(*clave) : reg.porDireccion.end();
      Puesto* victima = nullptr;
      if (op.porDireccion && suyas != reg.porDireccion.end() && suyas->second.size() >= op.porDireccion) {
        victima = Registro::masOciosaDe(suyas->second);
        if (!victima) return;
      } else if (reg.abiertas >= tope) {
        victima = reg.masOciosa();
        if (!victima) return;
      }
      if (victima) fuera = desalojar(*victima);
    }
    if (fuera) fuera->cerrarLuego();
    try {
      std::make_shared<Sesion>(std::move(s), remoto, op, h, bloquea, previo, trabajadores, reg)->iniciar(clave);
    } catch (...) {
      // Sin memoria para esta conexión: se cierra y el cliente reintenta.
    }
  }

  // Sin descriptores o sin memoria: se libera uno si se puede y se reintenta con
  // una espera que crece; nunca se deja de escuchar.
  void alFallarAceptar(beast::error_code ec) {
    if (!aceptor.is_open()) return;
    namespace errc = boost::system::errc;
    bool faltanRecursos = ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
                          ec == errc::no_buffer_space || ec == errc::not_enough_memory;
    if (!faltanRecursos) return aceptar();
    std::shared_ptr<Sesion> fuera;
    {
      std::lock_guard lock(reg.mu);
      if (Puesto* p = reg.masOciosa()) fuera = desalojar(*p);
    }
    if (fuera) fuera->cerrarLuego();
    ++fallosSeguidos;
    pausa.expires_after(std::chrono::milliseconds(std::min(1000, 10 << std::min(fallosSeguidos, 7))));
    pausa.async_wait([this](beast::error_code) { aceptar(); });
  }

  // Tras una avalancha el montón queda grande aunque esté casi vacío: cuando las
  // conexiones bajan muy por debajo de su pico, la memoria libre vuelve al
  // sistema, en un trabajador y no en un hilo de E/S.
  void vigilarMemoria() {
    memoria.expires_after(kCadaMemoria);
    memoria.async_wait([this](beast::error_code ec) {
      if (ec || parado) return;
      std::size_t ahora = reg.abiertas;
      if (pico >= kAvalancha && ahora <= pico / 4) {
        pico = ahora;
        trabajadores.encargar([] { devolverMemoria(); });
      }
      vigilarMemoria();
    });
  }
};

Servidor::Servidor(OpcionesServidor op) : impl_(std::make_shared<Impl>(op)) {}
Servidor::~Servidor() { parar(); }

Error Servidor::escuchar(std::int64_t puerto) {
  if (puerto < 0 || puerto > 65535) return "el puerto " + std::to_string(puerto) + " no es válido (debe ir de 1 a 65535)";
  auto p = static_cast<unsigned short>(puerto);
  auto& a = impl_->aceptor;
  auto abrir = [&](const tcp::endpoint& ep, bool dual) -> beast::error_code {
    beast::error_code ec;
    if (a.is_open()) a.close(ec);
    a.open(ep.protocol(), ec);
    if (ec) return ec;
    if (dual) {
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
  return std::nullopt;
}

unsigned short Servidor::puerto() const {
  beast::error_code ec;
  auto ep = impl_->aceptor.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

void Servidor::servir(Manejador h, Bloquea bloquea, Previo previo) {
  Impl& s = *impl_;
  if (s.parado) return;
  s.h = std::move(h);
  s.bloquea = std::move(bloquea);
  s.previo = std::move(previo);
  if (s.op.maxConexiones) {
    s.tope = s.op.maxConexiones;
  } else {
    // Margen para el archivo de ajustes, los procesos que se abren y la consola.
    std::size_t limite = subirLimiteDescriptores();
    s.tope = std::clamp<std::size_t>(limite > 256 ? limite - 128 : limite / 2, 8, 10000);
  }
  asio::dispatch(s.hebra, [&s] {
    s.aceptar();
    s.vigilarMemoria();
  });
  auto correr = [&s] {
    for (;;) {
      try {
        s.ioc.run();
        return;
      } catch (...) {
        // Ninguna excepción termina el proceso; el hilo sigue atendiendo.
      }
    }
  };
  std::size_t n = s.op.hilos;
  std::vector<std::thread> hilos;
  for (std::size_t i = 1; i < n; ++i) {
    try {
      hilos.emplace_back(correr);
    } catch (...) {
      break;  // con menos hilos también se atiende
    }
  }
  correr();
  for (auto& t : hilos) t.join();
}

void Servidor::parar() {
  Impl& s = *impl_;
  if (s.parado.exchange(true)) return;
  asio::post(s.hebra, [&s] {
    beast::error_code ec;
    // Wine no siempre da por terminada la aceptación pendiente solo con cerrar.
    s.aceptor.cancel(ec);
    s.aceptor.close(ec);
    s.pausa.cancel();
    s.memoria.cancel();
    std::vector<std::shared_ptr<Sesion>> abiertas;
    {
      std::lock_guard lock(s.reg.mu);
      for (Puesto* p : s.reg.todas)
        if (auto ses = p->sesion.lock()) abiertas.push_back(std::move(ses));
    }
    for (auto& p : abiertas) p->cerrarLuego();
  });
  s.trabajo.reset();
}

std::size_t Servidor::conexiones() const { return impl_->reg.abiertas; }
std::size_t Servidor::maxConexiones() const { return impl_->tope; }
std::size_t Servidor::flujos() const { return impl_->reg.flujos; }

}  // namespace zv
