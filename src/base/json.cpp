/*
 * Turns text into Json values and back, and copies fields from a Json object into plain variables.
 * leerJson drives the library's SAX parser through a filter that caps nesting and, if a number
 * overflows a double, parses a second time over a repaired copy of the text. Decodificador reads
 * one field per call and remembers the first of the wrong type, so callers read everything and
 * check ok() at the end. escribirJson walks the value recursively and changes the caller's string
 * only if all of it could be written.
 */
#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zv {

namespace {

// Anidamiento máximo: más hondo se trata como error de sintaxis, para que ni la
// lectura ni la escritura recursiva agoten la pila con un cuerpo malicioso.
constexpr std::size_t kProfundidadMaxima = 512;

// Passes parser events on to the library's DOM builder and steps in at two points: when a
// container opens, to count depth, and on errors, to keep their text. Returning false from an
// event stops the parser.
class SaxConTope {
 public:
  // The false turns off exceptions in the builder: a syntax error sets is_errored() instead of
  // throwing.
  explicit SaxConTope(Json& destino) : dom_(destino, false) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
  bool string(std::string& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  // dentro() goes first so that, past the cap, the builder does not open the container.
  bool start_object(std::size_t n) { return dentro() && dom_.start_object(n); }
  bool key(std::string& v) { return dom_.key(v); }
  bool end_object() { --profundidad_; return dom_.end_object(); }
  bool start_array(std::size_t n) { return dentro() && dom_.start_array(n); }
  bool end_array() { --profundidad_; return dom_.end_array(); }
  template <class Excepcion>
  bool parse_error(std::size_t pos, const std::string& token, const Excepcion& e) {
    if constexpr (std::is_base_of_v<nlohmann::detail::exception, Excepcion>) desbordado_ = e.id == 406;
    if (motivo_.empty()) motivo_ = e.what();
    return dom_.parse_error(pos, token, e);
  }
  // Por qué falló, de la misma pasada: nunca se vuelve a leer sin el tope.
  const std::string& motivo() const { return motivo_; }
  // El error fue un número que no cabe en un double.
  bool desbordado() const { return desbordado_; }
  bool is_errored() const { return dom_.is_errored(); }

 private:
  bool dentro() {
    // The 512th open level is accepted and the 513th refused. No parse_error is raised on this
    // path, so the reason has to be set here.
    if (++profundidad_ <= kProfundidadMaxima) return true;
    if (motivo_.empty()) motivo_ = "JSON con demasiados niveles anidados";
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t profundidad_ = 0;
  bool desbordado_ = false;
  std::string motivo_;
};

// Cambia por 0 cada número que no cabe en un double (fuera de las cadenas): así
// ese campo lee 0 y el resto del cuerpo sigue valiendo.
std::string sinDesbordes(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  // An escaped quote must not end the string, or digits after it would be taken for numbers.
  bool enCadena = false, escape = false;
  for (std::size_t i = 0; i < t.size();) {
    char c = t[i];
    if (enCadena) {
      r += c;
      ++i;
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') enCadena = false;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i + 1;
      while (j < t.size() && t[j] != '\0' && std::strchr("0123456789.eE+-", t[j])) ++j;
      double d = 0;
      // {"a":1e999,"b":2} becomes {"a":0,"b":2}. A token that is no number, such as a lone "-", is
      // copied as it is for the parser to reject.
      if (std::from_chars(t.data() + i, t.data() + j, d).ec == std::errc::result_out_of_range) r += '0';
      else r.append(t.substr(i, j - i));
      i = j;
      continue;
    }
    enCadena = c == '"';
    r += c;
    ++i;
  }
  return r;
}

// One parsing pass. motivo ends up with some text even on success, so it means something only when
// this returns false.
bool leerCon(std::string_view texto, Json& resultado, bool& desbordado, std::string& motivo) {
  SaxConTope sax(resultado);
  // strict = false: se lee un valor y se ignora lo que siga.
  bool bien = Json::sax_parse(texto.begin(), texto.end(), &sax, nlohmann::detail::input_format_t::json, false);
  desbordado = sax.desbordado();
  motivo = sax.motivo();
  if (motivo.empty()) motivo = "JSON no válido";
  return bien && !sax.is_errored() && !resultado.is_discarded();
}

}  // namespace

Resultado<Json> leerJson(std::string_view texto) {
  Json resultado;
  bool desbordado = false;
  std::string motivo;
  bool bien = leerCon(texto, resultado, desbordado, motivo);
  if (!bien && desbordado) {
    // The first pass may have left a half-built value; the second must start from an empty one.
    resultado = Json();
    bien = leerCon(sinDesbordes(texto), resultado, desbordado, motivo);
  }
  if (!bien) return falla<Json>(motivo);
  return exito(std::move(resultado));
}

// Counts bytes, not characters, and copies nothing: the view lasts only as long as the text behind
// cuerpo.
std::string_view hastaLimite(std::string_view cuerpo, std::size_t limite) {
  return cuerpo.substr(0, std::min(cuerpo.size(), limite));
}

Json mapaLibre(const Json& v) {
  if (v.is_object()) {
    std::vector<std::pair<std::string, const Json*>> pares;
    for (auto it = v.begin(); it != v.end(); ++it) pares.emplace_back(it.key(), &it.value());
    std::sort(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json r = Json::object();
    for (auto& [k, p] : pares) r[k] = mapaLibre(*p);
    return r;
  }
  if (v.is_array()) {
    Json r = Json::array();
    for (const auto& e : v) r.push_back(mapaLibre(e));
    return r;
  }
  // Integers become doubles too, so beyond 2^53 they can round: 9007199254740993 turns into
  // 9007199254740992.
  if (v.is_number()) return Json(v.get<double>());
  return v;
}

Json mapa(std::initializer_list<std::pair<const std::string, Json>> pares) {
  std::vector<std::pair<std::string, Json>> v(pares.begin(), pares.end());
  // A stable sort keeps repeated keys in the order given, so the assignment below leaves the last
  // one's value.
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json r = Json::object();
  for (auto& [k, val] : v) r[k] = std::move(val);
  return r;
}

namespace {

// Lives for the whole process, because Decodificador keeps a reference and not a copy.
const Json& nulo() {
  static const Json n;
  return n;
}

}  // namespace

// objeto must outlive the decoder. Anything but an object starts with ok_ false and no key
// recorded, and reads find nothing; an empty primerFallo() tells this case from a field of the
// wrong type.
Decodificador::Decodificador(const Json& objeto) : obj_(objeto.is_object() ? objeto : nulo()), ok_(objeto.is_object()) {}

void Decodificador::marcar(std::string_view clave) {
  if (ok_ || primerFallo_.empty()) primerFallo_ = std::string(clave);
  ok_ = false;
}

// Scans the whole object because an exact match may come after a similar one. Without an exact one
// the last similar key wins: asked for "pin", {"PIN":"1","Pin":"2"} gives "2".
const Json* Decodificador::miembro(std::string_view clave) const {
  if (!obj_.is_object()) return nullptr;
  const Json* exacta = nullptr;
  const Json* parecida = nullptr;
  for (auto it = obj_.begin(); it != obj_.end(); ++it) {
    if (it.key() == clave) exacta = &it.value();
    else if (igualesSinMayusculas(it.key(), clave)) parecida = &it.value();
  }
  return exacta ? exacta : parecida;
}

bool Decodificador::comoTexto(const Json& v, std::string& destino) {
  if (!v.is_string()) { destino.clear(); return false; }
  destino = v.get<std::string>();
  return true;
}

// The library parses non-negative integers as unsigned, hence the two branches.
// 9223372036854775807 passes; 9223372036854775808 does not fit and leaves 0, as does 75.0, which
// is a float.
bool Decodificador::comoEntero(const Json& v, std::int64_t& destino) {
  if (v.is_number_integer() && !v.is_number_unsigned()) { destino = v.get<std::int64_t>(); return true; }
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      destino = static_cast<std::int64_t>(u);
      return true;
    }
  }
  destino = 0;
  return false;
}

// Absent or null returns before touching destino, so the caller's default stays: this is how
// MantenerPantalla remains true without its key. The readers below do the same.
void Decodificador::texto(std::string_view clave, std::string& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  if (!comoTexto(*v, destino)) marcar(clave);
}

void Decodificador::entero(std::string_view clave, std::int64_t& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  if (!comoEntero(*v, destino)) marcar(clave);
}

void Decodificador::real(std::string_view clave, double& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  if (v->is_number()) destino = v->get<double>();
  else { destino = 0; marcar(clave); }
}

void Decodificador::logico(std::string_view clave, bool& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  if (v->is_boolean()) destino = v->get<bool>();
  else { destino = false; marcar(clave); }
}

void Decodificador::textos(std::string_view clave, std::vector<std::string>& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  destino.clear();
  if (!v->is_array()) { marcar(clave); return; }
  for (const auto& e : *v) {
    std::string s;
    // A null element becomes "" without a failure, one of the wrong type becomes "" with it. Both
    // keep their place in the list.
    if (!e.is_null() && !comoTexto(e, s)) marcar(clave);
    destino.push_back(std::move(s));
  }
}

void Decodificador::objetoLibre(std::string_view clave, Json& destino) {
  const Json* v = miembro(clave);
  if (!v || v->is_null()) return;
  if (!v->is_object()) { destino = Json(); marcar(clave); return; }
  destino = mapaLibre(*v);
}

std::string utf8Valido(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0, n = s.size();
  // False past the end as well, so a sequence cut short counts as invalid and nothing is read out
  // of range.
  auto cont = [&](std::size_t j) { return j < n && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t largo = 0;
    if (c < 0x80) largo = 1;
    else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) largo = 2;
    else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // E0 followed by less than A0 is an overlong form, and ED followed by A0 or more a UTF-16
      // surrogate.
      if (!(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0)) largo = 3;
    } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // F0 followed by less than 90 is overlong; F4 followed by 90 or more goes beyond U+10FFFF.
      if (!(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90)) largo = 4;
    }
    if (largo == 0) {
      r += "\xEF\xBF\xBD";
      // Skips a single byte and tries again from the next: E2 82 followed by "a" gives two U+FFFD
      // and then "a".
      ++i;
    } else {
      r.append(s.substr(i, largo));
      i += largo;
    }
  }
  return r;
}

// Takes the shortest digits from to_chars and places the decimal point by JavaScript's rules. d
// must be finite, which escribirValor checks first: "inf" has no exponent to read.
std::string numeroJS(double d) {
  // Covers -0 too, which JavaScript prints as 0.
  if (d == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negativo = sci[0] == '-';
  if (negativo) sci.erase(0, 1);
  auto e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp10 = std::stoi(sci.substr(e + 1));
  std::string digitos;
  for (char c : mant)
    if (c != '.') digitos += c;
  while (digitos.size() > 1 && digitos.back() == '0') digitos.pop_back();
  int k = static_cast<int>(digitos.size());
  // 75 arrives as 7.5e+01: digits "75", k = 2, n = 2, so the first case gives "75". 12.5 has
  // digits "125" and n = 2, so the second puts the point after two digits.
  int n = exp10 + 1;  // valor = 0.d1d2...dk × 10^n
  std::string r;
  if (k <= n && n <= 21) {
    r = digitos + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    r = digitos.substr(0, static_cast<std::size_t>(n)) + "." + digitos.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00001 has digits "1" and n = -4: four zeros go between the point and the 1.
    r = "0." + std::string(static_cast<std::size_t>(-n), '0') + digitos;
  } else {
    // Values from 1e21 up (n = 22) or below 1e-6 (n = -6 or less) take an exponent: "1e+21",
    // "1e-7".
    int ex = n - 1;
    r = digitos.substr(0, 1);
    if (k > 1) r += "." + digitos.substr(1);
    r += "e";
    r += ex < 0 ? "-" : "+";
    r += std::to_string(ex < 0 ? -ex : ex);
  }
  return negativo ? "-" + r : r;
}

namespace {

void escribirTexto(std::string_view s, std::string& o) {
  static const char* hex = "0123456789abcdef";
  std::string limpio = utf8Valido(s);
  o += '"';
  for (std::size_t i = 0; i < limpio.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(limpio[i]);
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      // With "<" escaped, no text can form a closing script tag if the JSON is placed inside HTML.
      case '<': o += "\\u003c"; break;
      case '>': o += "\\u003e"; break;
      case '&': o += "\\u0026"; break;
      default:
        if (c < 0x20) {
          o += "\\u00";
          o += hex[c >> 4];
          o += hex[c & 15];
        } else if (c == 0xE2 && i + 2 < limpio.size() && static_cast<unsigned char>(limpio[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(limpio[i + 2]) == 0xA8 || static_cast<unsigned char>(limpio[i + 2]) == 0xA9)) {
          o += static_cast<unsigned char>(limpio[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // These two and the loop's own ++i pass over the three bytes of the character.
          i += 2;
        } else {
          o += static_cast<char>(c);
        }
    }
  }
  o += '"';
}

// Appends to o as it goes. A false travels up at once and leaves o half written, which is why
// escribirJson works on its own string.
bool escribirValor(const Json& v, std::string& o, bool sangrado, int nivel) {
  auto salto = [&](int n) {
    if (!sangrado) return;
    o += '\n';
    o.append(static_cast<std::size_t>(n) * 2, ' ');
  };
  switch (v.type()) {
    case Json::value_t::null: o += "null"; return true;
    case Json::value_t::boolean: o += v.get<bool>() ? "true" : "false"; return true;
    // Integers do not go through numeroJS and keep all their digits, even above 2^53.
    case Json::value_t::number_integer: o += std::to_string(v.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: o += std::to_string(v.get<std::uint64_t>()); return true;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d)) return false;
      o += numeroJS(d);
      return true;
    }
    case Json::value_t::string: escribirTexto(v.get_ref<const std::string&>(), o); return true;
    case Json::value_t::array: {
      if (v.empty()) { o += "[]"; return true; }
      o += '[';
      bool primero = true;
      for (const auto& e : v) {
        if (!primero) o += ',';
        primero = false;
        salto(nivel + 1);
        if (!escribirValor(e, o, sangrado, nivel + 1)) return false;
      }
      salto(nivel);
      o += ']';
      return true;
    }
    case Json::value_t::object: {
      if (v.empty()) { o += "{}"; return true; }
      o += '{';
      bool primero = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!primero) o += ',';
        primero = false;
        salto(nivel + 1);
        escribirTexto(it.key(), o);
        o += sangrado ? ": " : ":";
        if (!escribirValor(it.value(), o, sangrado, nivel + 1)) return false;
      }
      salto(nivel);
      o += '}';
      return true;
    }
    default: return false;  // binario o descartado: nunca se escriben
  }
}

}  // namespace

bool escribirJson(const Json& v, std::string& salida, OpcionesEscritura op) {
  std::string o;
  if (!escribirValor(v, o, op.sangrado, 0)) return false;
  salida = std::move(o);
  return true;
}

}  // namespace zv
