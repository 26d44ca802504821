/*
 * Keeps the registry of paired tablets in memory, answers which tablet a token belongs to, and
 * mirrors the registry to disk. Requests change the registry under muTabletas and take a numbered
 * text snapshot there. The disk write happens after that lock is released, under its own mutex, so
 * slow storage doesn't hold up token checks. cargarTabletas has to run before the rest, because it
 * replaces the whole registry with what the file holds. A token leaves here in clear only once,
 * when it is created; afterwards it is recognised by its digest.
 */
#include "auth/tabletas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "config/config.h"
#include "sistema/sistema.h"

namespace zv {

namespace {

// The LL makes the products below 64-bit: 180 days are 15,552,000,000 ms, which doesn't fit in 32
// bits.
constexpr std::int64_t kDiaMs = 24LL * 3600 * 1000;
constexpr std::int64_t kCaducaMs = 180 * kDiaMs;
constexpr std::int64_t kPlazoAntiguoMs = 30 * kDiaMs;
// La hora de la última visita se guarda como mucho cada tanto: un sondeo cada
// 3 segundos no puede ser una escritura en disco.
constexpr std::int64_t kGuardarUsoMs = 10 * 60 * 1000;
constexpr std::size_t kMaxTabletas = 100;
constexpr std::size_t kMaxTexto = 64;

std::mutex muTabletas;
RegistroTabletas registro;
// Numbers the states of the registry, so that escribir can tell an old snapshot from a new one.
// Guarded by muTabletas, like the registry itself.
std::uint64_t generacion = 0;
// Time of the last save caused by a visit, shared by all tablets: one snapshot holds the whole
// registry, so one save covers them all.
std::int64_t usoGuardadoMs = 0;
RelojPared reloj;

std::mutex muArchivo;  // las escrituras del archivo nunca se cruzan
// Guarded by muArchivo. It starts at 0 and loading already raises generacion to 1, so the first
// snapshot passes the check in escribir.
std::uint64_t generacionEscrita = 0;
std::atomic<bool> guardandoDeFondo{false};

std::int64_t ahoraMs() {
  if (reloj) return reloj();
  using namespace std::chrono;
  // Wall time rather than a steady clock, because these values are stored and compared after a
  // restart.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string rutaTabletas() { return unirRuta(cfgDir, "tabletas.json"); }

std::string resumenDe(std::string_view token) {
  auto d = sha256(token);
  return hexMinusculas(d.data(), d.size());
}

// Counts from the last visit, not from pairing, so a tablet in regular use doesn't expire. At
// exactly 180 days it is still valid.
bool caducada(const Tableta& t, std::int64_t ahora) { return ahora - t.ultimaMs > kCaducaMs; }

// Con muTabletas tomado.
void quitarCaducadas(std::int64_t ahora) {
  auto& v = registro.tabletas;
  auto antes = v.size();
  std::erase_if(v, [&](const Tableta& t) { return caducada(t, ahora); });
  if (v.size() != antes) ++generacion;
}

// A self-contained copy of what has to be written, so the write needs neither the registry nor its
// lock.
struct Foto {
  std::string ruta, texto;
  std::uint64_t generacion;
};

// Con muTabletas tomado.
Foto foto() { return {rutaTabletas(), tabletasATexto(registro), generacion}; }

// Snapshots may arrive out of order. If 8 is written first and 7 comes later, 7 is dropped and
// counts as success, since the file already holds something newer.
Error escribir(const Foto& f) {
  std::lock_guard lock(muArchivo);
  // Otro guardado ya escribió un estado más nuevo.
  if (f.generacion <= generacionEscrita) return std::nullopt;
  Error e = escribirArchivoAtomico(f.ruta, f.texto, 0600);
  // Advances only after a successful write, so a failed one doesn't cause later snapshots to be
  // skipped.
  if (!e) generacionEscrita = f.generacion;
  return e;
}

void guardarDeFondo(Foto f) {
  // exchange returns the previous value, so only the caller that finds false starts a thread, and
  // at most one runs at a time.
  if (guardandoDeFondo.exchange(true)) return;  // el que ya va escribe lo suyo; el siguiente uso guardará
  try {
    std::thread([f = std::move(f)] {
      (void)escribir(f);
      guardandoDeFondo = false;
    }).detach();
  } catch (...) {
    (void)escribir(f);
    guardandoDeFondo = false;
  }
}

// Call with muTabletas held. The pointer goes into the vector, so it is good only until the lock
// is released or an element is added or removed.
Tableta* buscarPorId(const std::string& id) {
  for (auto& t : registro.tabletas)
    if (t.id() == id) return &t;
  return nullptr;
}

// Con muTabletas tomado: hace sitio quitando la vista hace más tiempo.
void hacerSitio() {
  auto& v = registro.tabletas;
  // Stops at 99 entries, leaving room for the one the caller is about to add.
  while (v.size() >= kMaxTabletas) {
    auto vieja = std::min_element(v.begin(), v.end(), [](const Tableta& a, const Tableta& b) { return a.ultimaMs < b.ultimaMs; });
    v.erase(vieja);
  }
}

std::string acotado(std::string s) {
  s = utf8Valido(s);
  // The limit is in bytes and the cut can split a character: 63 ASCII letters plus "ñ" make 65
  // bytes, and cutting at 64 leaves half of the "ñ". Hence the second pass through utf8Valido.
  if (s.size() > kMaxTexto) s = utf8Valido(s.substr(0, kMaxTexto));
  return s;
}

}  // namespace

Resultado<RegistroTabletas> textoATabletas(std::string_view texto) {
  auto j = leerJson(texto);
  if (!j.ok()) return falla<RegistroTabletas>(*j.error);
  if (!j.valor.is_object()) return falla<RegistroTabletas>("no es un objeto");
  Decodificador d(j.valor);
  RegistroTabletas r;
  d.entero("token_antiguo_hasta_ms", r.antiguoHastaMs);
  const Json* lista = d.miembro("tabletas");
  if (!d.ok() || (lista && !lista->is_array())) return falla<RegistroTabletas>("la lista de tabletas no tiene la forma esperada");
  // A file without the list is accepted as a registry with no tablets, keeping the deadline read
  // above.
  if (!lista) return exito(std::move(r));
  // Una entrada rota (un archivo tocado a mano) se salta; las demás siguen emparejadas.
  for (const auto& e : *lista) {
    if (!e.is_object()) continue;
    Decodificador c(e);
    Tableta t;
    c.texto("resumen", t.resumen);
    c.texto("nombre", t.nombre);
    c.texto("direccion", t.direccion);
    c.entero("primera_ms", t.primeraMs);
    c.entero("ultima_ms", t.ultimaMs);
    c.logico("migrada", t.migrada);
    // The digest must be complete, because tokens are matched against all 64 digits and the id is
    // cut from its first 16.
    if (!c.ok() || t.resumen.size() != 64 || !esHexMinusculas(t.resumen) || t.primeraMs < 0 || t.ultimaMs < 0) continue;
    // With a repeated digest the first entry wins; past 100 tablets the rest of the file is
    // ignored.
    bool repetida = std::any_of(r.tabletas.begin(), r.tabletas.end(), [&](const Tableta& o) { return o.resumen == t.resumen; });
    if (repetida || r.tabletas.size() >= kMaxTabletas) continue;
    t.nombre = acotado(std::move(t.nombre));
    t.direccion = acotado(std::move(t.direccion));
    r.tabletas.push_back(std::move(t));
  }
  return exito(std::move(r));
}

std::string tabletasATexto(const RegistroTabletas& r) {
  Json lista = Json::array();
  for (const auto& t : r.tabletas) {
    Json e = Json::object();
    e["resumen"] = t.resumen;
    e["nombre"] = t.nombre;
    e["direccion"] = t.direccion;
    e["primera_ms"] = t.primeraMs;
    e["ultima_ms"] = t.ultimaMs;
    if (t.migrada) e["migrada"] = true;
    lista.push_back(std::move(e));
  }
  Json j = Json::object();
  j["version"] = 1;
  j["token_antiguo_hasta_ms"] = r.antiguoHastaMs;
  j["tabletas"] = std::move(lista);
  std::string texto;
  (void)escribirJson(j, texto, {.sangrado = true});
  return texto;
}

void ponerRelojTabletas(RelojPared r) {
  std::lock_guard lock(muTabletas);
  reloj = std::move(r);
}

// An unreadable or malformed file leaves an empty registry with a deadline of 0, so the old token
// isn't accepted either. A missing file without a previous secret is a fresh start and gives no
// warning.
std::optional<std::string> cargarTabletas(bool habiaSecreto) {
  std::string ruta = rutaTabletas();
  borrarTemporalesHuerfanos(ruta);
  std::string texto, error;
  Lectura l = leerArchivo(ruta, texto, error);
  RegistroTabletas nuevo;
  std::optional<std::string> aviso;
  bool escribirYa = false;
  std::int64_t ahora = ahoraMs();
  if (l == Lectura::ok) {
    auto r = textoATabletas(texto);
    if (r.ok()) nuevo = std::move(r.valor);
    else aviso = "No se pudo leer tabletas.json (" + *r.error + "): las tabletas tendrán que emparejarse de nuevo.";
  } else if (l == Lectura::noExiste && habiaSecreto) {
    // Primera vez con tokens por tableta: las ya emparejadas entran con el antiguo
    // un tiempo y reciben el suyo. El plazo cuenta desde este arranque.
    nuevo.antiguoHastaMs = ahora + kPlazoAntiguoMs;
    // The deadline must reach the disk now: otherwise the next start would again find no file and
    // grant another 30 days.
    escribirYa = true;
  } else if (l == Lectura::error) {
    aviso = "No se pudo leer tabletas.json (" + error + "): las tabletas tendrán que emparejarse de nuevo.";
  }
  Foto f;
  {
    std::lock_guard lock(muTabletas);
    registro = std::move(nuevo);
    ++generacion;
    quitarCaducadas(ahora);
    // Counts loading as a save, so routine visits right after startup don't trigger a write.
    usoGuardadoMs = ahora;
    f = foto();
  }
  if (escribirYa) (void)escribir(f);
  return aviso;
}

std::optional<std::string> emparejarTableta(std::string nombre, std::string direccion) {
  std::uint8_t bytes[32];
  if (!bytesAleatorios(bytes, sizeof bytes)) return std::nullopt;
  // 32 random bytes become 64 hex digits, the length tabletaDeToken demands.
  std::string token = hexMinusculas(bytes, sizeof bytes);
  Tableta t;
  t.resumen = resumenDe(token);
  t.nombre = acotado(std::move(nombre));
  t.direccion = acotado(std::move(direccion));
  Foto f;
  {
    std::lock_guard lock(muTabletas);
    t.primeraMs = t.ultimaMs = ahoraMs();
    // Before the insertion, so the newcomer can't be the one removed.
    hacerSitio();
    registro.tabletas.push_back(std::move(t));
    ++generacion;
    f = foto();
  }
  (void)escribir(f);  // si falla, la tableta vale hasta que el programa se cierre
  return token;
}

std::optional<std::string> migrarTableta(std::string nombre, std::string direccion) {
  nombre = acotado(std::move(nombre));
  direccion = acotado(std::move(direccion));
  {
    // Una tableta que no guardó el token que se le dio lo pide otra vez: no se
    // acumulan entradas que nadie usa.
    std::lock_guard lock(muTabletas);
    std::erase_if(registro.tabletas,
                  [&](const Tableta& t) { return t.migrada && t.nombre == nombre && t.direccion == direccion; });
  }
  // The lock above is already released: emparejarTableta takes the same mutex, and locking it
  // twice in one thread is not allowed.
  auto token = emparejarTableta(nombre, direccion);
  if (!token) return token;
  std::lock_guard lock(muTabletas);
  // Looked up again by id because the lock was free in between and the entry may have moved or
  // been removed.
  if (Tableta* t = buscarPorId(resumenDe(*token).substr(0, 16))) t->migrada = true;
  return token;
}

std::optional<std::string> tabletaDeToken(std::string_view token) {
  // Anything that can't be a token is turned away before computing a digest.
  if (token.size() != 64 || !esHexMinusculas(token)) return std::nullopt;
  std::string resumen = resumenDe(token);
  std::lock_guard lock(muTabletas);
  for (const auto& t : registro.tabletas)
    if (t.resumen == resumen) return caducada(t, ahoraMs()) ? std::nullopt : std::optional(t.id());
  return std::nullopt;
}

bool antiguoVigente() {
  std::lock_guard lock(muTabletas);
  // A deadline of 0 is always in the past, which is how desconectarTodas shuts out the old token.
  return registro.antiguoHastaMs > ahoraMs();
}

void notarUso(const std::string& id, const std::string& direccion) {
  std::optional<Foto> f;
  {
    std::lock_guard lock(muTabletas);
    Tableta* t = buscarPorId(id);
    if (!t) return;
    std::int64_t ahora = ahoraMs();
    t->ultimaMs = ahora;
    // The first visit with its own token, or a new address, is saved without waiting for the
    // interval. Otherwise, polling every 3 seconds updates memory about 200 times for each write.
    bool cambia = t->migrada || t->direccion != acotado(direccion);
    // From here on migrarTableta no longer treats this entry as an unused one it can replace.
    t->migrada = false;
    t->direccion = acotado(direccion);
    ++generacion;
    if (cambia || ahora - usoGuardadoMs >= kGuardarUsoMs) {
      usoGuardadoMs = ahora;
      // Must come after the last use of t, since erasing can shift the vector's elements. This
      // tablet stays, as its last visit is now.
      quitarCaducadas(ahora);
      f = foto();
    }
  }
  if (f) guardarDeFondo(std::move(*f));
}

bool desconectarTableta(const std::string& id) {
  Foto f;
  {
    std::lock_guard lock(muTabletas);
    auto antes = registro.tabletas.size();
    std::erase_if(registro.tabletas, [&](const Tableta& t) { return t.id() == id; });
    // An unknown id changes nothing, so there is no new generation and no write.
    if (registro.tabletas.size() == antes) return false;
    ++generacion;
    f = foto();
  }
  (void)escribir(f);
  return true;
}

void desconectarTodas() {
  Foto f;
  {
    std::lock_guard lock(muTabletas);
    registro.tabletas.clear();
    registro.antiguoHastaMs = 0;
    ++generacion;
    f = foto();
  }
  (void)escribir(f);
}

Json listaTabletas(const std::string& idActual) {
  std::vector<Tableta> copia;
  {
    std::lock_guard lock(muTabletas);
    // Sorting a copy keeps the lock short and leaves the registry's own order alone.
    copia = registro.tabletas;
  }
  std::stable_sort(copia.begin(), copia.end(), [](const Tableta& a, const Tableta& b) { return a.ultimaMs > b.ultimaMs; });
  Json lista = Json::array();
  for (const auto& t : copia)
    lista.push_back(mapa({{"direccion", t.direccion},
                          {"esta", t.id() == idActual},
                          {"id", t.id()},
                          {"nombre", t.nombre},
                          {"primera_ms", t.primeraMs},
                          {"ultima_ms", t.ultimaMs}}));
  return lista;
}

std::string nombreDesdeNavegador(std::string_view ua) {
  auto tiene = [&](std::string_view s) { return ua.find(s) != std::string_view::npos; };
  // Devices go first because their User-Agent also matches later tests: an iPhone's says "like Mac
  // OS X" and Android's usually mentions Linux.
  for (const char* aparato : {"iPad", "iPhone", "iPod"})
    if (tiene(aparato)) return aparato;
  if (tiene("Android")) return "Android";
  // The order matters: Edge and Opera also carry "Chrome/" and "Safari/", and Chrome carries
  // "Safari/". A text with "Windows", "Chrome/", "Safari/" and "Edg/" gives "Edge en Windows".
  const char* navegador = tiene("Edg/")                          ? "Edge"
                          : tiene("OPR/")                        ? "Opera"
                          : tiene("Firefox/")                    ? "Firefox"
                          : tiene("Chrome/") || tiene("Chromium/") ? "Chrome"
                          : tiene("Safari/")                     ? "Safari"
                                                                 : nullptr;
  const char* sistema = tiene("Windows")                            ? "Windows"
                        : tiene("Macintosh") || tiene("Mac OS X")  ? "Mac"
                        : tiene("CrOS")                             ? "ChromeOS"
                        : tiene("Linux") || tiene("X11")            ? "Linux"
                                                                    : nullptr;
  if (navegador && sistema) return std::string(navegador) + " en " + sistema;
  if (navegador) return navegador;
  if (sistema) return std::string("Navegador en ") + sistema;
  return "Navegador";
}

}  // namespace zv
