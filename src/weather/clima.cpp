#include "weather/clima.h"

#include <charconv>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "config/config.h"

namespace zv {

// Guards the two variables below as a pair: a new object read with the old time would be judged by
// the wrong age.
std::mutex muClima;
std::shared_ptr<const Json> climaJSON;
std::chrono::system_clock::time_point climaHora;

void vaciarCacheClima() {
  std::lock_guard lock(muClima);
  climaJSON.reset();
  climaHora = {};
}

namespace {

using Reloj = std::chrono::system_clock;

// Built on the first call. clima keeps the reference for its whole run, so the source must be
// replaced while no request is in progress.
FuenteClima& fuente() {
  static FuenteClima f = fuenteClimaReal();
  return f;
}

// El servicio escribe las horas en la zona de Bogotá, siempre cinco horas detrás de UTC.
constexpr std::chrono::hours kDesfaseZona{5};

// to_chars ignores the locale, so the decimal mark is a point, as the URL needs: 4.60971 gives
// "4.6097". A number too long for the buffer, such as 1e100, falls back to "0.0000".
std::string conCuatroDecimales(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 4);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.0000");
}

// Una sección del objeto ("current", "hourly", "daily"): null o ausente la deja en cero.
template <class Leer>
void seccion(Decodificador& d, std::string_view clave, Leer leer) {
  const Json* v = d.miembro(clave);
  if (!v || v->is_null()) return;
  Decodificador s(*v);
  if (!s.ok()) {
    d.fallo(clave);
    return;
  }
  leer(s);
  if (!s.ok()) d.fallo(clave);
}

// Listas de números: un null dentro cuenta como 0.
template <class T, class Convertir>
void lista(Decodificador& d, std::string_view clave, std::vector<T>& destino, Convertir convertir) {
  // A missing or null list leaves destino untouched. A null element still takes a slot, because
  // horasClima pairs the hourly lists by index; one element that cannot be converted empties the
  // whole list.
  const Json* v = d.miembro(clave);
  if (!v || v->is_null()) return;
  destino.clear();
  if (!v->is_array()) {
    d.fallo(clave);
    return;
  }
  for (const auto& e : *v) {
    T x{};
    if (!e.is_null() && !convertir(e, x)) {
      destino.clear();
      d.fallo(clave);
      return;
    }
    destino.push_back(x);
  }
}

bool comoReal(const Json& v, double& x) {
  if (!v.is_number()) return false;
  x = v.get<double>();
  return true;
}

std::optional<int> digitos(std::string_view s) {
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

struct HoraLocal {
  std::chrono::sys_seconds momento;  // fecha y hora sin zona, contadas como si fueran UTC
  int hora;
};

// "2006-01-02T15:04" exacto, con fecha real, hora 00-23 y minuto 00-59.
std::optional<HoraLocal> leerHora(std::string_view s) {
  if (s.size() != 16 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return std::nullopt;
  auto a = digitos(s.substr(0, 4)), m = digitos(s.substr(5, 2)), d = digitos(s.substr(8, 2));
  auto h = digitos(s.substr(11, 2)), mi = digitos(s.substr(14, 2));
  if (!a || !m || !d || !h || !mi || *h > 23 || *mi > 59) return std::nullopt;
  std::chrono::year_month_day fecha{std::chrono::year{*a}, std::chrono::month{static_cast<unsigned>(*m)},
                                    std::chrono::day{static_cast<unsigned>(*d)}};
  // Rejects dates such as 30 February, which the digit checks let through.
  if (!fecha.ok()) return std::nullopt;
  auto momento = std::chrono::sys_days{fecha} + std::chrono::hours{*h} + std::chrono::minutes{*mi};
  return HoraLocal{momento, *h};
}

std::string etiquetaHora(int hora) {
  // Hour 0 gives "12 a. m.", 12 gives "12 p. m." and 15 gives "3 p. m.".
  int h12 = hora % 12 == 0 ? 12 : hora % 12;
  return std::to_string(h12) + (hora < 12 ? " a. m." : " p. m.");
}

bool fresco(Reloj::time_point ahora, Reloj::time_point guardado) {
  auto edad = ahora - guardado;
  // Un reloj que va hacia atrás no alarga la vida de lo guardado.
  return edad >= Reloj::duration::zero() && edad < kVidaClima;
}

}  // namespace

FuenteClima fuenteClimaReal() { return {obtenerHttps, [] { return Reloj::now(); }}; }

void ponerFuenteClima(FuenteClima f) { fuente() = std::move(f); }

std::string urlClima(double lat, double lon) {
  return "https://api.open-meteo.com/v1/forecast?latitude=" + conCuatroDecimales(lat) +
         "&longitude=" + conCuatroDecimales(lon) +
         "&current=temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m"
         "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max"
         "&hourly=temperature_2m,weather_code&timezone=America%2FBogota&forecast_days=2";
}

bool decodificarPronostico(std::string_view texto, Pronostico& p) {
  // Nothing of an earlier forecast survives the reset. After a false result p may be half filled,
  // so the caller must discard it.
  p = {};
  auto v = leerJson(texto);
  if (!v.ok()) return false;
  Decodificador d(v.valor);
  if (!d.ok()) return false;
  seccion(d, "current", [&](Decodificador& s) {
    s.real("temperature_2m", p.Current.Temp);
    s.real("relative_humidity_2m", p.Current.Humedad);
    s.entero("weather_code", p.Current.Code);
    s.real("wind_speed_10m", p.Current.Viento);
  });
  seccion(d, "hourly", [&](Decodificador& s) {
    s.textos("time", p.Hourly.Time);
    lista(s, "temperature_2m", p.Hourly.Temp, comoReal);
    lista(s, "weather_code", p.Hourly.Code, Decodificador::comoEntero);
  });
  seccion(d, "daily", [&](Decodificador& s) {
    lista(s, "temperature_2m_max", p.Daily.Max, comoReal);
    lista(s, "temperature_2m_min", p.Daily.Min, comoReal);
    lista(s, "precipitation_probability_max", p.Daily.Lluvia, comoReal);
  });
  return d.ok();
}

std::string descripcionClima(std::int64_t c) {
  if (c == 0) return "Despejado";
  // Negative codes stop here; gaps between the ranges below, such as 60 or 90, reach "Variable".
  if (c < 0 || c == 1 || c == 2) return "Parcialmente nublado";
  if (c == 3) return "Nublado";
  if (c == 45 || c == 48) return "Niebla";
  if (c >= 51 && c <= 57) return "Llovizna";
  if (c >= 61 && c <= 67) return "Lluvia";
  if (c >= 71 && c <= 77) return "Nieve";
  if (c >= 80 && c <= 82) return "Chubascos";
  if (c >= 95) return "Tormenta";
  return "Variable";
}

// At 20:30 UTC it is 15:30 in Bogotá, so desde is 14:30 and the first hour kept is 15:00. At 20:00
// UTC exactly, desde is 14:00 and that hour is kept too.
Json horasClima(const Pronostico& p, Reloj::time_point ahora) {
  // En segundos, como las horas leídas: pasar un año lejano a nanosegundos desborda.
  auto desde = std::chrono::ceil<std::chrono::seconds>(ahora - kDesfaseZona - std::chrono::hours{1});
  Json horas = Json::array();
  const auto& t = p.Hourly.Time;
  for (std::size_t i = 0; i < t.size() && horas.size() < 6; ++i) {
    auto h = leerHora(t[i]);
    // An unreadable time is skipped, but i still advances, so codes and temperatures stay paired
    // with their hour.
    if (!h || h->momento < desde) continue;
    // Claves en orden de bytes.
    Json e = Json::object();
    if (i < p.Hourly.Code.size()) e["codigo"] = p.Hourly.Code[i];
    e["hora"] = etiquetaHora(h->hora);
    if (i < p.Hourly.Temp.size()) e["temp"] = p.Hourly.Temp[i];
    horas.push_back(std::move(e));
  }
  return horas;
}

Json objetoClima(const Pronostico& p, const std::string& ciudad, Reloj::time_point ahora) {
  // Claves en orden de bytes.
  Json o = Json::object();
  o["ciudad"] = ciudad;
  o["codigo"] = p.Current.Code;
  o["descripcion"] = descripcionClima(p.Current.Code);
  o["horas"] = horasClima(p, ahora);
  o["humedad"] = p.Current.Humedad;
  // front() is the first day of the reply; with an empty list the key is left out instead of being
  // sent as zero.
  if (!p.Daily.Lluvia.empty()) o["lluvia"] = p.Daily.Lluvia.front();
  if (!p.Daily.Max.empty()) o["max"] = p.Daily.Max.front();
  if (!p.Daily.Min.empty()) o["min"] = p.Daily.Min.front();
  o["temp"] = p.Current.Temp;
  o["viento"] = p.Current.Viento;
  return o;
}

namespace {
std::function<void(const Json&)> avisoClima;
}  // namespace

void alGuardarClima(std::function<void(const Json&)> aviso) { avisoClima = std::move(aviso); }

Respuesta clima(const Peticion&) {
  const FuenteClima& f = fuente();
  {
    auto ahora = f.ahora();
    std::shared_ptr<const Json> guardado;
    {
      std::lock_guard lock(muClima);
      if (climaJSON && fresco(ahora, climaHora)) guardado = climaJSON;
    }
    if (guardado) return jsonResp(200, *guardado);
  }

  double lat, lon;
  std::string ciudad;
  {
    std::shared_lock lock(cfgMu);
    lat = cfg.Lat;
    lon = cfg.Lon;
    ciudad = cfg.Ciudad;
  }

  PedidoHttps pedido;
  pedido.url = urlClima(lat, lon);
  pedido.plazo = kPlazoClima;
  pedido.topeCuerpo = kTopeClima;
  ResultadoHttps r = f.pedir(pedido);
  if (r.fallo == FalloHttps::conexion) return errorResp(502, "sin_clima", "Sin conexión para el clima.");
  Pronostico p;
  // Un cuerpo que pasa del tope no se da por bueno aunque su principio se lea.
  if (r.fallo != FalloHttps::ninguno || r.cortado || !decodificarPronostico(r.cuerpo, p))
    return errorResp(502, "sin_clima", "No se pudo leer el clima.");

  auto ahora = f.ahora();
  auto objeto = std::make_shared<const Json>(objetoClima(p, ciudad, ahora));
  {
    std::lock_guard lock(muClima);
    climaJSON = objeto;
    climaHora = ahora;
  }
  if (avisoClima) avisoClima(*objeto);
  return jsonResp(200, *objeto);
}

}  // namespace zv
