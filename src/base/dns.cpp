#include "base/dns.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace zv::dns {

namespace {

constexpr std::size_t kCabecera = 12;
constexpr std::size_t kMaxNombre = 255;  // en el cable, con las longitudes y el cero final
constexpr std::size_t kMaxEtiqueta = 63;
constexpr int kMaxSaltos = 64;
constexpr std::uint16_t kBitAlto = 0x8000;  // QU en las preguntas, vaciar caché en los registros
constexpr std::uint16_t kBanderasRespuesta = 0x8400;  // respuesta con autoridad

char cifraHex(unsigned v) { return "0123456789abcdef"[v & 0xF]; }

bool caracterLlano(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

class Lector {
 public:
  Lector(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}

  bool u16(std::uint16_t& v) {
    if (n_ - pos_ < 2) return false;
    v = static_cast<std::uint16_t>(d_[pos_] << 8 | d_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint16_t a, b;
    if (!u16(a) || !u16(b)) return false;
    v = static_cast<std::uint32_t>(a) << 16 | b;
    return true;
  }

  // Un puntero solo puede ir hacia atrás de donde saltó el anterior: cada salto
  // acerca al principio, así que ningún bucle de punteros da vueltas para siempre.
  bool nombre(std::string& out) {
    out.clear();
    std::size_t p = pos_, limite = pos_, largo = 0, tras = 0;
    bool salto = false;
    for (int saltos = 0;;) {
      if (p >= n_) return false;
      std::uint8_t l = d_[p];
      if ((l & 0xC0) == 0xC0) {
        if (p + 1 >= n_) return false;
        std::size_t destino = static_cast<std::size_t>(l & 0x3F) << 8 | d_[p + 1];
        if (destino >= limite || ++saltos > kMaxSaltos) return false;
        if (!salto) tras = p + 2;
        salto = true;
        limite = destino;
        p = destino;
        continue;
      }
      if (l & 0xC0) return false;  // tipos de etiqueta reservados
      ++p;
      if (l == 0) break;
      largo += l + 1u;
      if (largo + 1 > kMaxNombre || n_ - p < l) return false;
      if (!out.empty()) out += '.';
      for (std::size_t i = 0; i < l; ++i) {
        std::uint8_t c = d_[p + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
        if (caracterLlano(c)) {
          out += static_cast<char>(c);
        } else {
          out += '\\';
          out += cifraHex(c >> 4);
          out += cifraHex(c);
        }
      }
      p += l;
    }
    pos_ = salto ? tras : p;
    return true;
  }

  bool bytes(std::size_t k, std::vector<std::uint8_t>& v) {
    if (n_ - pos_ < k) return false;
    v.assign(d_ + pos_, d_ + pos_ + k);
    pos_ += k;
    return true;
  }
  std::size_t quedan() const { return n_ - pos_; }

 private:
  const std::uint8_t* d_;
  std::size_t n_, pos_ = 0;
};

bool leerRegistro(Lector& l, Registro& r) {
  std::uint16_t clase, largo;
  if (!l.nombre(r.nombre) || !l.u16(r.tipo) || !l.u16(clase) || !l.u32(r.vida) || !l.u16(largo)) return false;
  r.exclusivo = (clase & kBitAlto) != 0;
  r.clase = clase & 0x7FFF;
  if (r.clase == kClaseIN && ((r.tipo == kTipoA && largo != 4) || (r.tipo == kTipoAAAA && largo != 16))) return false;
  return l.bytes(largo, r.datos);
}

class Escritor {
 public:
  void u16(std::uint16_t v) {
    b_.push_back(static_cast<std::uint8_t>(v >> 8));
    b_.push_back(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  bool nombre(const std::string& n) {
    std::size_t inicio = b_.size();
    std::size_t i = 0;
    while (i < n.size()) {
      std::size_t marca = b_.size();
      b_.push_back(0);
      std::size_t l = 0;
      for (; i < n.size() && n[i] != '.'; ++i, ++l) {
        if (n[i] == '\\' && i + 2 < n.size()) {
          auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
          b_.push_back(static_cast<std::uint8_t>(hex(n[i + 1]) << 4 | hex(n[i + 2])));
          i += 2;
        } else {
          b_.push_back(static_cast<std::uint8_t>(n[i]));
        }
      }
      if (l == 0 || l > kMaxEtiqueta) return false;
      b_[marca] = static_cast<std::uint8_t>(l);
      if (i < n.size()) ++i;  // el punto
    }
    b_.push_back(0);
    return b_.size() - inicio <= kMaxNombre;
  }
  bool registro(const Registro& r) {
    if (!nombre(r.nombre) || r.datos.size() > 0xFFFF) return false;
    u16(r.tipo);
    u16(static_cast<std::uint16_t>(r.clase | (r.exclusivo ? kBitAlto : 0)));
    u32(r.vida);
    u16(static_cast<std::uint16_t>(r.datos.size()));
    b_.insert(b_.end(), r.datos.begin(), r.datos.end());
    return true;
  }
  std::vector<std::uint8_t> fin() { return std::move(b_); }

 private:
  std::vector<std::uint8_t> b_;
};

Registro registroDe(const std::string& nombre, std::uint16_t tipo, const std::uint8_t* d, std::size_t n, std::uint32_t vida) {
  Registro r;
  r.nombre = nombre;
  r.tipo = tipo;
  r.exclusivo = true;
  r.vida = vida;
  r.datos.assign(d, d + n);
  return r;
}

// Sin la dirección que se pidió, se dice que no existe (RFC 6762, 6.1) y con qué tipos sí.
Registro inexistente(const Propio& p, std::uint32_t vida) {
  Registro r;
  r.nombre = p.nombre;
  r.tipo = kTipoNSEC;
  r.exclusivo = true;
  r.vida = vida;
  Escritor e;
  (void)e.nombre(p.nombre);
  r.datos = e.fin();
  std::uint8_t mapa[4] = {};
  if (!p.v4.empty()) mapa[kTipoA / 8] |= static_cast<std::uint8_t>(0x80 >> (kTipoA % 8));
  if (!p.v6.empty()) mapa[kTipoAAAA / 8] |= static_cast<std::uint8_t>(0x80 >> (kTipoAAAA % 8));
  r.datos.push_back(0);
  r.datos.push_back(sizeof mapa);
  r.datos.insert(r.datos.end(), mapa, mapa + sizeof mapa);
  return r;
}

bool esNuestro(const Registro& r, const Propio& p) {
  if (r.tipo == kTipoA && r.datos.size() == 4)
    return std::any_of(p.v4.begin(), p.v4.end(), [&](const IPv4& a) { return std::memcmp(a.data(), r.datos.data(), 4) == 0; });
  if (r.tipo == kTipoAAAA && r.datos.size() == 16)
    return std::any_of(p.v6.begin(), p.v6.end(), [&](const IPv6& a) { return std::memcmp(a.data(), r.datos.data(), 16) == 0; });
  return false;
}

bool mismoRegistro(const Registro& a, const Registro& b) {
  return a.nombre == b.nombre && a.tipo == b.tipo && a.clase == b.clase && a.datos == b.datos;
}

bool esDireccion(const Registro& r) { return r.clase == kClaseIN && (r.tipo == kTipoA || r.tipo == kTipoAAAA); }

using Clave = std::tuple<std::uint16_t, std::uint16_t, std::vector<std::uint8_t>>;

std::vector<Clave> ordenados(const std::vector<Registro>& rs) {
  std::vector<Clave> v;
  for (const auto& r : rs) v.emplace_back(r.clase, r.tipo, r.datos);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

std::optional<Mensaje> leerMensaje(const std::uint8_t* datos, std::size_t n) {
  if (!datos || n < kCabecera || n > kMaxMensaje) return std::nullopt;
  Lector l(datos, n);
  Mensaje m;
  std::uint16_t qd, an, ns, ar;
  (void)(l.u16(m.id) && l.u16(m.banderas) && l.u16(qd) && l.u16(an) && l.u16(ns) && l.u16(ar));
  // Cada pregunta ocupa al menos 5 bytes y cada registro 11: cuentas que no caben se rechazan antes de reservar nada.
  if (qd * 5u + (an + ns + ar) * 11u > l.quedan()) return std::nullopt;
  m.preguntas.resize(qd);
  for (auto& q : m.preguntas) {
    std::uint16_t clase;
    if (!l.nombre(q.nombre) || !l.u16(q.tipo) || !l.u16(clase)) return std::nullopt;
    q.unicast = (clase & kBitAlto) != 0;
    q.clase = clase & 0x7FFF;
  }
  for (auto [lista, cuantos] : {std::pair{&m.respuestas, an}, std::pair{&m.autoridad, ns}, std::pair{&m.adicionales, ar}}) {
    lista->resize(cuantos);
    for (auto& r : *lista)
      if (!leerRegistro(l, r)) return std::nullopt;
  }
  return m;
}

std::vector<std::uint8_t> escribirMensaje(const Mensaje& m) {
  if (m.preguntas.size() > 0xFFFF || m.respuestas.size() > 0xFFFF || m.autoridad.size() > 0xFFFF ||
      m.adicionales.size() > 0xFFFF)
    return {};
  Escritor e;
  e.u16(m.id);
  e.u16(m.banderas);
  for (std::size_t k : {m.preguntas.size(), m.respuestas.size(), m.autoridad.size(), m.adicionales.size()})
    e.u16(static_cast<std::uint16_t>(k));
  for (const auto& q : m.preguntas) {
    if (!e.nombre(q.nombre)) return {};
    e.u16(q.tipo);
    e.u16(static_cast<std::uint16_t>(q.clase | (q.unicast ? kBitAlto : 0)));
  }
  for (const auto* lista : {&m.respuestas, &m.autoridad, &m.adicionales})
    for (const auto& r : *lista)
      if (!e.registro(r)) return {};
  auto b = e.fin();
  if (b.size() > kMaxMensaje) return {};
  return b;
}

std::string sanearNombre(std::string_view nombre) {
  std::string r;
  bool alguna = false;
  for (std::size_t i = 0; i < nombre.size(); ++i) {
    auto c = static_cast<unsigned char>(nombre[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      r += static_cast<char>(c);
      alguna = true;
    } else if (c >= 0x80 && c < 0xC0 && i > 0 && static_cast<unsigned char>(nombre[i - 1]) >= 0x80) {
      continue;  // resto de un carácter UTF-8: ya dejó su "-"
    } else {
      r += '-';
    }
  }
  if (!alguna) return {};
  if (r.size() > kMaxEtiqueta) r.resize(kMaxEtiqueta);
  return r;
}

std::string nombreConNumero(const std::string& base, unsigned numero) {
  std::string sufijo(1, '-');
  sufijo += std::to_string(numero);
  return base.substr(0, kMaxEtiqueta - sufijo.size()) + sufijo;
}

std::vector<Registro> registrosDe(const Propio& p, std::uint32_t vida) {
  std::vector<Registro> v;
  for (const auto& a : p.v4) v.push_back(registroDe(p.nombre, kTipoA, a.data(), a.size(), vida));
  for (const auto& a : p.v6) v.push_back(registroDe(p.nombre, kTipoAAAA, a.data(), a.size(), vida));
  return v;
}

std::optional<Contestacion> contestar(const Mensaje& consulta, const Propio& p, std::uint16_t puertoOrigen) {
  if (consulta.esRespuesta() || consulta.operacion() != 0 || consulta.codigo() != 0) return std::nullopt;
  if (p.v4.empty() && p.v6.empty()) return std::nullopt;
  const bool legada = puertoOrigen != kPuerto;
  const std::uint32_t vida = legada ? kVidaLegada : kVida;
  bool quiereA = false, quiereAAAA = false, unicast = false;
  for (const auto& q : consulta.preguntas) {
    if (q.nombre != p.nombre || (q.clase != kClaseIN && q.clase != kTipoTodos)) continue;
    bool a = q.tipo == kTipoA || q.tipo == kTipoTodos, aaaa = q.tipo == kTipoAAAA || q.tipo == kTipoTodos;
    if (!a && !aaaa) continue;
    quiereA |= a;
    quiereAAAA |= aaaa;
    unicast |= q.unicast;
  }
  if (!quiereA && !quiereAAAA) return std::nullopt;

  Contestacion c;
  Mensaje& m = c.mensaje;
  m.banderas = kBanderasRespuesta;
  for (auto& r : registrosDe(p, vida)) {
    bool pedido = r.tipo == kTipoA ? quiereA : quiereAAAA;
    // Lo que quien pregunta ya tiene con más de media vida no se repite (RFC 6762, 7.1).
    bool sabido = std::any_of(consulta.respuestas.begin(), consulta.respuestas.end(),
                              [&](const Registro& k) { return mismoRegistro(k, r) && k.vida >= kVida / 2; });
    if (sabido) continue;
    (pedido ? m.respuestas : m.adicionales).push_back(std::move(r));
  }
  if (m.respuestas.empty()) {
    bool faltaPedida = (quiereA && p.v4.empty()) || (quiereAAAA && p.v6.empty());
    if (!faltaPedida) return std::nullopt;
    m.respuestas.push_back(inexistente(p, vida));
  }
  if (legada) {
    // Un cliente DNS corriente: su id y su pregunta de vuelta, sin el bit de caché.
    m.id = consulta.id;
    m.preguntas = consulta.preguntas;
    for (auto* lista : {&m.respuestas, &m.adicionales})
      for (auto& r : *lista) r.exclusivo = false;
    c.directa = true;
  } else {
    c.directa = unicast;
  }
  return c;
}

bool hayChoque(const Mensaje& m, const std::string& nombre, const Propio& nuestros) {
  auto ajeno = [&](const Registro& r) { return r.nombre == nombre && esDireccion(r) && !esNuestro(r, nuestros); };
  if (m.esRespuesta()) {
    for (const auto* lista : {&m.respuestas, &m.adicionales})
      for (const auto& r : *lista)
        if (r.vida > 0 && ajeno(r)) return true;
    return false;
  }
  // Dos sondeando a la vez: gana quien propone los datos mayores (RFC 6762, 8.2).
  std::vector<Registro> suyos;
  for (const auto& r : m.autoridad)
    if (r.nombre == nombre) suyos.push_back(r);
  if (suyos.empty() || std::none_of(suyos.begin(), suyos.end(), ajeno)) return false;
  Propio yo = nuestros;
  yo.nombre = nombre;
  return ordenados(suyos) > ordenados(registrosDe(yo, kVida));
}

Mensaje sonda(const Propio& p, bool unicast) {
  Mensaje m;
  m.preguntas.push_back({p.nombre, kTipoTodos, kClaseIN, unicast});
  m.autoridad = registrosDe(p, kVida);
  for (auto& r : m.autoridad) r.exclusivo = false;
  return m;
}

Mensaje anuncio(const Propio& p, std::uint32_t vida) {
  Mensaje m;
  m.banderas = kBanderasRespuesta;
  m.respuestas = registrosDe(p, vida);
  return m;
}

}  // namespace zv::dns
