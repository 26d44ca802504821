#include "http/servidor.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/peticion_beast.h"
#include "sistema/sistema.h"

namespace zv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class Sesion;

// Las conexiones abiertas y, en orden, las que esperan una petición: a tope,
// la que lleva más tiempo esperando deja su sitio a un cliente nuevo.
struct Registro {
  std::mutex mu;
  std::list<std::weak_ptr<Sesion>> esperando;
  std::list<std::weak_ptr<Sesion>> todas;
  std::atomic<std::size_t> abiertas{0};
};

Respuesta atenderSinExcepciones(const Manejador& h, const Peticion& p) {
  try {
    return h(p);
  } catch (...) {
    return errorResp(500, "interno", "Error interno del servidor.");
  }
}

// Una conexión: leer, atender, escribir y vuelta a leer, todo en su strand.
class Sesion : public std::enable_shared_from_this<Sesion> {
 public:
  Sesion(tcp::socket s, const OpcionesServidor& op, const Manejador& h, const Bloquea& bloquea,
         asio::thread_pool& trabajadores, Registro& reg)
      : stream_(std::move(s)), op_(op), h_(h), bloquea_(bloquea), trabajadores_(trabajadores), reg_(reg) {
    ++reg_.abiertas;
  }
  ~Sesion() {
    std::lock_guard lock(reg_.mu);
    if (esperando_) reg_.esperando.erase(posEspera_);
    if (enTodas_) reg_.todas.erase(posTodas_);
    --reg_.abiertas;
  }

  void iniciar() {
    {
      std::lock_guard lock(reg_.mu);
      posTodas_ = reg_.todas.insert(reg_.todas.end(), weak_from_this());
      enTodas_ = true;
    }
    beast::error_code ec;
    remoto_ = stream_.socket().remote_endpoint(ec);
    if (ec) return;
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->leer(); });
  }

  // Desde cualquier hilo: la conexión se cierra en su strand.
  void cerrarLuego() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->cerrar(); });
  }

  // Con reg_.mu tomado: sale de la lista de espera sin tocar el candado.
  void olvidarEsperaSinCandado() { esperando_ = false; }

 private:
  void marcarEspera(bool si) {
    std::lock_guard lock(reg_.mu);
    if (si == esperando_) return;
    if (si) posEspera_ = reg_.esperando.insert(reg_.esperando.end(), weak_from_this());
    else reg_.esperando.erase(posEspera_);
    esperando_ = si;
  }

  void leer() {
    if (cerrada_) return;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(op_.maxCabecera));
    parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());  // lo que pase del tope se descarta
    cuerpo_.clear();
    marcarEspera(true);
    stream_.expires_after(op_.lectura);  // plazo absoluto para la petición entera
    http::async_read_header(stream_, buf_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->alLeerCabecera(ec); });
  }

  void alLeerCabecera(beast::error_code ec) {
    if (ec) return falloLectura(ec);
    if (parser_->get()[http::field::expect] == "100-continue" && !parser_->is_done()) {
      continuar_.emplace(http::status::continue_, 11);
      http::async_write(stream_, *continuar_, [self = shared_from_this()](beast::error_code e, std::size_t) {
        if (e) return self->cerrar();
        self->leerCuerpo();
      });
      return;
    }
    leerCuerpo();
  }

  // Guarda hasta maxCuerpo bytes y lee el resto sin guardarlo: un cuerpo enorme
  // llega al manejador cortado, como cuando él lee con su propio tope.
  void leerCuerpo() {
    if (parser_->is_done()) return atender();
    if (!trozo_) trozo_ = std::make_unique<char[]>(kTrozo);
    parser_->get().body().data = trozo_.get();
    parser_->get().body().size = kTrozo;
    http::async_read(stream_, buf_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->falloLectura(ec);
      std::size_t n = kTrozo - self->parser_->get().body().size;
      auto& c = self->cuerpo_;
      if (c.size() < self->op_.maxCuerpo) c.append(self->trozo_.get(), std::min(n, self->op_.maxCuerpo - c.size()));
      self->leerCuerpo();
    });
  }

  void falloLectura(beast::error_code ec) {
    marcarEspera(false);
    if (ec == http::error::header_limit) return responderError(431, "Cabeceras demasiado grandes");
    if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message)
      return responderError(400, "Petición mal formada");
    cerrar();
  }

  void atender() {
    marcarEspera(false);
    trozo_.reset();
    Peticion p = aPeticion(parser_->get(), std::move(cuerpo_), remoto_);
    if (bloquea_ && bloquea_(p)) {
      asio::post(trabajadores_, [self = shared_from_this(), p = std::move(p)] {
        Respuesta r = atenderSinExcepciones(self->h_, p);
        asio::post(self->stream_.get_executor(),
                   [self, r = std::move(r)]() mutable { self->escribir(std::move(r)); });
      });
      return;
    }
    escribir(atenderSinExcepciones(h_, p));
  }

  void escribir(Respuesta&& r) {
    if (cerrada_) return;
    const auto& req = parser_->get();
    res_.emplace(static_cast<http::status>(r.estado), req.version());
    for (auto& [k, v] : r.cabeceras) res_->insert(k, v);
    res_->body() = std::move(r.cuerpo);
    res_->keep_alive(req.keep_alive());
    res_->prepare_payload();
    if (req.method() == http::verb::head) res_->body().clear();  // la longitud queda en la cabecera
    stream_.expires_after(op_.escritura);
    http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      bool seguir = !ec && self->res_->keep_alive();
      self->res_.reset();
      if (seguir) self->leer();
      else self->cerrar();
    });
  }

  void responderError(int estado, const char* texto) {
    res_.emplace(static_cast<http::status>(estado), 11);
    res_->set(http::field::content_type, "text/plain; charset=utf-8");
    res_->set(http::field::connection, "close");
    res_->set("X-Content-Type-Options", "nosniff");
    res_->body() = std::string(texto) + "\n";
    res_->prepare_payload();
    stream_.expires_after(op_.escritura);
    http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code, std::size_t) { self->cerrar(); });
  }

  void cerrar() {
    if (cerrada_) return;
    cerrada_ = true;
    marcarEspera(false);
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  static constexpr std::size_t kTrozo = 16384;

  beast::tcp_stream stream_;
  beast::flat_buffer buf_;
  tcp::endpoint remoto_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::optional<http::response<http::empty_body>> continuar_;
  std::optional<http::response<http::string_body>> res_;
  std::unique_ptr<char[]> trozo_;
  std::string cuerpo_;
  bool cerrada_ = false;

  const OpcionesServidor& op_;
  const Manejador& h_;
  const Bloquea& bloquea_;
  asio::thread_pool& trabajadores_;
  Registro& reg_;
  bool esperando_ = false, enTodas_ = false;  // bajo reg_.mu
  std::list<std::weak_ptr<Sesion>>::iterator posEspera_, posTodas_;
};

std::size_t hilosPorDefecto() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }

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
  asio::strand<asio::io_context::executor_type> hebra{asio::make_strand(ioc)};
  tcp::acceptor aceptor{hebra};
  asio::steady_timer pausa{hebra};
  int fallosSeguidos = 0;
  std::atomic<bool> parado{false};
  asio::thread_pool trabajadores;

  explicit Impl(OpcionesServidor o)
      : op(o), ioc(static_cast<int>(o.hilos ? o.hilos : hilosPorDefecto())), trabajadores(o.trabajadores) {}

  // Cierra la que más lleva esperando una petición; false si todas están ocupadas.
  bool desalojar() {
    std::shared_ptr<Sesion> s;
    {
      std::lock_guard lock(reg.mu);
      while (!s && !reg.esperando.empty()) {
        s = reg.esperando.front().lock();
        if (s) s->olvidarEsperaSinCandado();
        reg.esperando.pop_front();
      }
    }
    if (!s) return false;
    s->cerrarLuego();
    return true;
  }

  void aceptar() {
    if (parado) return;
    aceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
      if (parado) return;
      if (ec) return alFallarAceptar(ec);
      fallosSeguidos = 0;
      // A tope se hace sitio; si todas trabajan, el cliente nuevo espera a otra vez.
      if (reg.abiertas >= tope && !desalojar()) {
        beast::error_code ignorar;
        s.close(ignorar);
      } else {
        try {
          std::make_shared<Sesion>(std::move(s), op, h, bloquea, trabajadores, reg)->iniciar();
        } catch (...) {
          // Sin memoria para esta conexión: se cierra y el cliente reintenta.
        }
      }
      aceptar();
    });
  }

  // Sin descriptores o sin memoria: se libera uno si se puede y se reintenta con
  // una espera que crece; nunca se deja de escuchar.
  void alFallarAceptar(beast::error_code ec) {
    if (!aceptor.is_open()) return;
    namespace errc = boost::system::errc;
    bool faltanRecursos = ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
                          ec == errc::no_buffer_space || ec == errc::not_enough_memory;
    if (!faltanRecursos) return aceptar();
    desalojar();
    ++fallosSeguidos;
    pausa.expires_after(std::chrono::milliseconds(std::min(1000, 10 << std::min(fallosSeguidos, 7))));
    pausa.async_wait([this](beast::error_code) { aceptar(); });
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
  asio::dispatch(s.hebra, [&s] { s.aceptar(); });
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
  std::size_t n = s.op.hilos ? s.op.hilos : hilosPorDefecto();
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
    s.aceptor.close(ec);
    s.pausa.cancel();
    std::vector<std::shared_ptr<Sesion>> abiertas;
    {
      std::lock_guard lock(s.reg.mu);
      for (auto& w : s.reg.todas)
        if (auto p = w.lock()) abiertas.push_back(std::move(p));
    }
    for (auto& p : abiertas) p->cerrarLuego();
  });
  s.trabajo.reset();
}

std::size_t Servidor::conexiones() const { return impl_->reg.abiertas; }
std::size_t Servidor::maxConexiones() const { return impl_->tope; }

}  // namespace zv
