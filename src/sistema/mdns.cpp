#include "sistema/mdns.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include "base/dns.h"
#include "sistema/multicast.h"
#include "sistema/sistema.h"

namespace zv {

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using std::chrono::milliseconds;
using Reloj = std::chrono::steady_clock;

const asio::ip::address_v4 kGrupo4 = asio::ip::make_address_v4("224.0.0.251");
const asio::ip::address_v6 kGrupo6 = asio::ip::make_address_v6("ff02::fb");
constexpr milliseconds kEntreSondas{250};
constexpr milliseconds kEntreAnuncios{1000};
// Lo mismo no se repite por multicast en una interfaz antes de un segundo (RFC 6762, 6).
constexpr milliseconds kEntreRespuestas{1000};
// Muchos choques seguidos: alguien responde a todo; se espera antes de probar otro nombre.
constexpr std::size_t kChoquesSeguidos = 15;
constexpr auto kVentanaChoques = std::chrono::seconds(10);
constexpr auto kPausaChoques = std::chrono::seconds(5);
// Una avalancha de paquetes no deja sin turno a las sondas ni a la revisión de interfaces.
constexpr int kPorTurno = 64;

bool mismas(const std::vector<InterfazRed>& a, const std::vector<InterfazRed>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const InterfazRed& x, const InterfazRed& y) {
    return x.indice == y.indice && x.indice6 == y.indice6 && x.v4 == y.v4 && x.v6 == y.v6;
  });
}

}  // namespace

struct RespondedorMdns::Estado : std::enable_shared_from_this<RespondedorMdns::Estado> {
  enum class Fase { parado, sondeando, anunciado };

  Opciones op;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> trabajo{io.get_executor()};
  udp::socket s4{io}, s6{io};
  bool hay4 = false, hay6 = false;
  asio::steady_timer pasos{io}, revision{io};
  std::vector<InterfazRed> interfaces;
  std::set<unsigned> unidas4, unidas6;
  bool avisadoMulticast = false;
  std::string base;
  unsigned numero = 1;
  Fase fase = Fase::parado;
  int paso = 0;
  std::deque<Reloj::time_point> choques;
  std::map<std::pair<unsigned, bool>, Reloj::time_point> ultimaRespuesta;
  std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(dns::kMaxMensaje + 1);
  std::minstd_rand azar{static_cast<unsigned>(Reloj::now().time_since_epoch().count())};
  mutable std::mutex mu;
  std::string visible;     // lo que devuelve nombre()
  std::string basePedida;  // la del último usarNombre
  std::thread hilo;

  explicit Estado(Opciones o) : op(std::move(o)) {}

  void avisar(const std::string& linea) {
    if (op.aviso) op.aviso(linea);
  }

  std::string completo() const { return (numero <= 1 ? base : dns::nombreConNumero(base, numero)) + ".local"; }

  Error abrir(udp::socket& s, bool v6) {
    boost::system::error_code ec;
    s.open(v6 ? udp::v6() : udp::v4(), ec);
    if (!ec && v6) s.set_option(asio::ip::v6_only(true), ec);
    if (ec) return textoErrorSistema(ec.value());
    if (Error e = prepararSocketMulticast(static_cast<std::intptr_t>(s.native_handle()), v6)) {
      s.close(ec);
      return e;
    }
    s.bind(v6 ? udp::endpoint(asio::ip::address_v6::any(), dns::kPuerto) : udp::endpoint(asio::ip::address_v4::any(), dns::kPuerto), ec);
    if (!ec) s.non_blocking(true, ec);
    if (ec) {
      Error e = textoErrorSistema(ec.value());
      s.close(ec);
      return e;
    }
    s.set_option(asio::ip::multicast::hops(255), ec);
    s.set_option(asio::ip::multicast::enable_loopback(true), ec);
    return std::nullopt;
  }

  // Se une al grupo en las interfaces nuevas; false si la red cambió.
  bool revisarInterfaces() {
    auto nuevas = interfacesMulticast();
    bool cambio = !mismas(nuevas, interfaces);
    interfaces = std::move(nuevas);
    std::set<unsigned> vivas4, vivas6;
    int intentos = 0, fallos = 0;
    std::string motivo;
    for (const auto& i : interfaces) {
      boost::system::error_code ec;
      if (hay4 && !i.v4.empty()) {
        vivas4.insert(i.indice);
        if (!unidas4.count(i.indice)) {
          ++intentos;
          s4.set_option(asio::ip::multicast::join_group(kGrupo4, asio::ip::address_v4(i.v4.front())), ec);
          if (!ec || ec == asio::error::address_in_use) unidas4.insert(i.indice);
          else ++fallos, motivo = textoErrorSistema(ec.value());
        }
      }
      if (hay6 && i.indice6 && !i.v6.empty()) {
        vivas6.insert(i.indice6);
        if (!unidas6.count(i.indice6)) {
          ++intentos;
          s6.set_option(asio::ip::multicast::join_group(kGrupo6, i.indice6), ec);
          if (!ec || ec == asio::error::address_in_use) unidas6.insert(i.indice6);
          else ++fallos, motivo = textoErrorSistema(ec.value());
        }
      }
    }
    // Una interfaz que se fue y vuelve se une otra vez.
    std::erase_if(unidas4, [&](unsigned k) { return !vivas4.count(k); });
    std::erase_if(unidas6, [&](unsigned k) { return !vivas6.count(k); });
    if (intentos > 0 && fallos == intentos && unidas4.empty() && unidas6.empty() && !avisadoMulticast) {
      avisadoMulticast = true;
      avisar("La red de este PC no deja usar multicast (" + motivo + "): la tableta no lo encontrará como " +
             completo() + ", pero sí en las direcciones IP.");
    }
    return cambio;
  }

  dns::Propio propioDe(const InterfazRed& i) const { return {completo(), i.v4, i.v6}; }

  dns::Propio todasNuestras() const {
    dns::Propio p{completo(), {}, {}};
    for (const auto& i : interfaces) {
      p.v4.insert(p.v4.end(), i.v4.begin(), i.v4.end());
      p.v6.insert(p.v6.end(), i.v6.begin(), i.v6.end());
    }
    return p;
  }

  void enviarGrupo(const std::vector<std::uint8_t>& bytes, const InterfazRed& i, bool v6) {
    if (bytes.empty()) return;
    boost::system::error_code ec;
    if (!v6 && hay4 && unidas4.count(i.indice) && !i.v4.empty()) {
      s4.set_option(asio::ip::multicast::outbound_interface(asio::ip::address_v4(i.v4.front())), ec);
      s4.send_to(asio::buffer(bytes), udp::endpoint(kGrupo4, dns::kPuerto), 0, ec);
    } else if (v6 && hay6 && unidas6.count(i.indice6)) {
      s6.set_option(asio::ip::multicast::outbound_interface(i.indice6), ec);
      asio::ip::address_v6 g = kGrupo6;
      g.scope_id(i.indice6);
      s6.send_to(asio::buffer(bytes), udp::endpoint(g, dns::kPuerto), 0, ec);
    }
  }

  // Cada interfaz recibe lo suyo: sus propias direcciones, por IPv4 y por IPv6.
  void enviarATodas(const std::function<dns::Mensaje(const dns::Propio&)>& hacer) {
    for (const auto& i : interfaces) {
      auto bytes = dns::escribirMensaje(hacer(propioDe(i)));
      enviarGrupo(bytes, i, false);
      enviarGrupo(bytes, i, true);
    }
  }

  void mostrar(std::string n) {
    std::lock_guard lock(mu);
    visible = std::move(n);
  }

  void empezarSondeo(Reloj::duration espera) {
    fase = Fase::sondeando;
    paso = 0;
    mostrar(completo());
    // Un retraso al azar evita que dos que arrancan a la vez sondeen al unísono (RFC 6762, 8.1).
    programar(espera + milliseconds(azar() % 250));
  }

  void programar(Reloj::duration d) {
    pasos.expires_after(d);
    pasos.async_wait([self = shared_from_this(), n = numero, b = base](boost::system::error_code ec) {
      // Un choque o un nombre nuevo reprogramó el paso: este ya no vale.
      if (ec || n != self->numero || b != self->base) return;
      self->siguientePaso();
    });
  }

  void siguientePaso() {
    if (fase == Fase::sondeando) {
      if (paso < 3) {
        enviarATodas([](const dns::Propio& p) { return dns::sonda(p, false); });
        ++paso;
        programar(kEntreSondas);
        return;
      }
      fase = Fase::anunciado;
      paso = 0;
    }
    if (fase == Fase::anunciado && paso < 2) {
      enviarATodas([](const dns::Propio& p) { return dns::anuncio(p, dns::kVida); });
      ++paso;
      if (paso < 2) programar(kEntreAnuncios);
    }
  }

  void choque() {
    auto ahora = Reloj::now();
    choques.push_back(ahora);
    while (!choques.empty() && ahora - choques.front() > kVentanaChoques) choques.pop_front();
    std::string antes = completo();
    ++numero;
    avisar("Otro equipo de la red ya se llama " + antes + ": este PC atiende ahora como " + completo() + ".");
    empezarSondeo(choques.size() >= kChoquesSeguidos ? Reloj::duration(kPausaChoques) : Reloj::duration::zero());
  }

  const InterfazRed* interfazDe(unsigned indice, bool v6) const {
    for (const auto& i : interfaces)
      if ((v6 ? i.indice6 : i.indice) == indice) return &i;
    return nullptr;
  }

  bool esPropia(const asio::ip::address& a) const {
    for (const auto& i : interfaces) {
      if (a.is_v4() && std::find(i.v4.begin(), i.v4.end(), a.to_v4().to_bytes()) != i.v4.end()) return true;
      if (a.is_v6() && std::find(i.v6.begin(), i.v6.end(), a.to_v6().to_bytes()) != i.v6.end()) return true;
    }
    return false;
  }

  void atender(std::size_t n, const udp::endpoint& origen, unsigned indice, bool v6) {
    auto m = dns::leerMensaje(buf.data(), n);
    if (!m || base.empty()) return;
    if (fase != Fase::parado && !esPropia(origen.address()) && dns::hayChoque(*m, completo(), todasNuestras())) {
      choque();
      return;
    }
    if (fase != Fase::anunciado || m->esRespuesta()) return;
    const InterfazRed* i = interfazDe(indice, v6);
    if (!i) return;
    auto c = dns::contestar(*m, propioDe(*i), origen.port());
    if (!c) return;
    auto bytes = dns::escribirMensaje(c->mensaje);
    if (bytes.empty()) return;
    if (c->directa) {
      boost::system::error_code ec;
      (v6 ? s6 : s4).send_to(asio::buffer(bytes), origen, 0, ec);
      return;
    }
    auto clave = std::make_pair(v6 ? i->indice6 : i->indice, v6);
    auto ahora = Reloj::now();
    auto it = ultimaRespuesta.find(clave);
    if (it != ultimaRespuesta.end() && ahora - it->second < kEntreRespuestas) return;
    ultimaRespuesta[clave] = ahora;
    enviarGrupo(bytes, *i, v6);
  }

  void esperar(udp::socket& s, bool v6) {
    s.async_wait(udp::socket::wait_read, [self = shared_from_this(), &s, v6](boost::system::error_code ec) {
      if (!ec) self->leer(s, v6);
    });
  }

  void leer(udp::socket& s, bool v6) {
    for (int k = 0; k < kPorTurno; ++k) {
      udp::endpoint origen;
      unsigned indice = 0;
      auto n = recibirDatagrama(static_cast<std::intptr_t>(s.native_handle()), buf.data(), buf.size(), origen, indice);
      if (n < 0) return esperar(s, v6);
      if (n > 0 && static_cast<std::size_t>(n) <= dns::kMaxMensaje) atender(static_cast<std::size_t>(n), origen, indice, v6);
    }
    asio::post(io, [self = shared_from_this(), &s, v6] { self->leer(s, v6); });
  }

  void vigilar() {
    revision.expires_after(op.revisarInterfaces);
    revision.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return;
      // La dirección cambió: se anuncia la nueva y las cachés tiran la vieja (bit de vaciar).
      if (self->revisarInterfaces() && self->fase == Fase::anunciado) {
        self->paso = 0;
        self->siguientePaso();
      }
      self->vigilar();
    });
  }

  void despedir() {
    if (fase == Fase::anunciado) enviarATodas([](const dns::Propio& p) { return dns::anuncio(p, 0); });
    fase = Fase::parado;
    pasos.cancel();
  }
};

RespondedorMdns::RespondedorMdns(Opciones op) : e_(std::make_shared<Estado>(std::move(op))) {
  Error e4 = e_->abrir(e_->s4, false);
  Error e6 = e_->abrir(e_->s6, true);
  e_->hay4 = !e4;
  e_->hay6 = !e6;
  if (!e_->hay4 && !e_->hay6) {
    e_->avisar("No se pudo compartir el puerto 5353 del DNS multicast (" + *e4 +
               "): la tableta no encontrará el PC por su nombre .local, pero sí en las direcciones IP.");
    return;
  }
  e_->revisarInterfaces();
  if (e_->hay4) e_->esperar(e_->s4, false);
  if (e_->hay6) e_->esperar(e_->s6, true);
  e_->vigilar();
  try {
    e_->hilo = std::thread([e = e_] {
      for (;;) {
        try {
          e->io.run();
          return;
        } catch (...) {
          // Nada de la red puede tumbar el programa: el respondedor sigue.
        }
      }
    });
  } catch (...) {
    e_->hay4 = e_->hay6 = false;
  }
}

RespondedorMdns::~RespondedorMdns() {
  e_->trabajo.reset();
  e_->io.stop();
  if (e_->hilo.joinable()) e_->hilo.join();
  // Lo pendiente guarda el estado: se cancela y se deja terminar para soltarlo.
  boost::system::error_code ec;
  e_->s4.close(ec);
  e_->s6.close(ec);
  e_->pasos.cancel();
  e_->revision.cancel();
  e_->io.restart();
  try {
    e_->io.run();
  } catch (...) {
  }
}

void RespondedorMdns::usarNombre(const std::string& base) {
  if (!e_->hilo.joinable() || base.empty()) return;
  {
    std::lock_guard lock(e_->mu);
    // Un guardado que no cambia el nombre no toca el "-2" de un choque.
    if (base == e_->basePedida) return;
    e_->basePedida = base;
    e_->visible = base + ".local";  // el cartel lo muestra ya; el sondeo lo confirma o lo cambia
  }
  asio::post(e_->io, [e = e_, base] {
    if (base == e->base && e->fase != Estado::Fase::parado) return;
    e->despedir();
    e->base = base;
    e->numero = 1;
    e->empezarSondeo(Reloj::duration::zero());
  });
}

std::string RespondedorMdns::nombre() const {
  std::lock_guard lock(e_->mu);
  return e_->visible;
}

void RespondedorMdns::despedirse() {
  if (!e_->hilo.joinable()) return;
  auto hecho = std::make_shared<std::promise<void>>();
  auto fut = hecho->get_future();
  asio::post(e_->io, [e = e_, hecho] {
    e->despedir();
    hecho->set_value();
  });
  (void)fut.wait_for(std::chrono::seconds(2));
  std::lock_guard lock(e_->mu);
  e_->visible.clear();
  e_->basePedida.clear();
}

}  // namespace zv
