#include "pc/control.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "pc/plataforma.h"
#include "sistema/sistema.h"

namespace zv {

// Built on the first call and returned by mutable reference, so a function replaced in the table
// is seen by later callers that go through it.
FuncionesPC& funcionesPC() {
  static FuncionesPC f = [] {
    FuncionesPC r = funcionesDelSistema();
    r.esperar = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    return r;
  }();
  return f;
}

// --- Procesos ---

Error iniciar(const std::string& programa, std::vector<std::string> args, std::string carpeta) {
  if (auto f = funcionesPC().iniciarProceso({programa, std::move(args), std::move(carpeta)})) return f->texto;
  return std::nullopt;
}

// Only a missing program moves on to the next candidate. Any other failure ends the loop with its
// own text, since that program was found but did not start. When all are missing, the first
// candidate's error is the one reported.
Error iniciarPrimero(const std::vector<Arranque>& candidatos) {
  std::optional<FalloArranque> primero;
  for (const auto& c : candidatos) {
    auto f = funcionesPC().iniciarProceso(c);
    if (!f) return std::nullopt;
    if (!f->faltaPrograma) return f->texto;
    if (!primero) primero = std::move(f);
  }
  if (primero) return primero->texto;
  return "no hay programa que iniciar";
}

// --- Rutas ---

namespace {

bool esSeparador(char c, EstiloRuta e) { return c == '/' || (e == EstiloRuta::windows && c == '\\'); }
char separador(EstiloRuta e) { return e == EstiloRuta::windows ? '\\' : '/'; }

// "C:" o "\\servidor\recurso"; 0 si no hay volumen.
std::size_t largoVolumen(std::string_view r, EstiloRuta e) {
  if (e != EstiloRuta::windows) return 0;
  auto letra = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (r.size() >= 2 && r[1] == ':' && letra(r[0])) return 2;
  // A network volume needs exactly two separators and then a server name.
  if (r.size() < 3 || !esSeparador(r[0], e) || !esSeparador(r[1], e) || esSeparador(r[2], e)) return 0;
  std::size_t i = 2;
  while (i < r.size() && !esSeparador(r[i], e)) ++i;
  std::size_t j = i + 1;
  while (j < r.size() && !esSeparador(r[j], e)) ++j;
  return i < r.size() && j > i + 1 ? j : 0;
}

}  // namespace

// Works on the text alone and never looks at the disk. The volume is set aside first so that ".."
// cannot remove it.
std::string limpiarRuta(std::string_view ruta, EstiloRuta e) {
  const char sep = separador(e);
  std::string r(ruta);
  if (e == EstiloRuta::windows) std::replace(r.begin(), r.end(), '/', '\\');
  std::size_t v = largoVolumen(r, e);
  std::string_view resto = std::string_view(r).substr(v);
  bool raiz = !resto.empty() && esSeparador(resto[0], e);
  std::vector<std::string_view> pila;
  std::size_t i = 0;
  while (i <= resto.size()) {
    std::size_t fin = i;
    while (fin < resto.size() && !esSeparador(resto[fin], e)) ++fin;
    std::string_view parte = resto.substr(i, fin - i);
    if (parte == "..") {
      // A ".." removes the last named part. At a root it is dropped, as there is nothing above; in
      // a relative path it stays. So /a/../../b gives /b, while a/../../b gives ../b.
      if (!pila.empty() && pila.back() != "..") pila.pop_back();
      else if (!raiz) pila.push_back(parte);
    } else if (!parte.empty() && parte != ".") {
      pila.push_back(parte);
    }
    i = fin + 1;
  }
  std::string salida = r.substr(0, v);
  if (raiz) salida += sep;
  for (std::size_t k = 0; k < pila.size(); ++k) {
    if (k) salida += sep;
    salida += pila[k];
  }
  // An empty result would not be a usable path: "" becomes "." and "C:" becomes "C:.", the current
  // folder of that drive. A network volume stands on its own and gets no dot.
  if (pila.empty() && !raiz && (v == 0 || v == 2)) salida += '.';
  return salida;
}

// Empty parts are skipped before separators are added, so {"", "a"} gives "a" and not a path from
// the root. If all parts are empty the result is empty, not ".".
std::string unirRutas(const std::vector<std::string_view>& partes, EstiloRuta e) {
  std::string r;
  for (auto p : partes) {
    if (p.empty()) continue;
    if (!r.empty()) r += separador(e);
    r += p;
  }
  return r.empty() ? r : limpiarRuta(r, e);
}

std::string carpetaDeRuta(std::string_view ruta, EstiloRuta e) {
  std::string r(ruta);
  if (e == EstiloRuta::windows) std::replace(r.begin(), r.end(), '/', '\\');
  std::size_t v = largoVolumen(r, e);
  std::size_t i = r.size();
  while (i > v && !esSeparador(r[i - 1], e)) --i;
  std::string carpeta = limpiarRuta(std::string_view(r).substr(v, i - v), e);
  // A bare network volume has nothing after it, which cleaning turns into "."; the volume itself
  // is its own folder.
  if (carpeta == "." && v > 2) return r.substr(0, v);
  return r.substr(0, v) + carpeta;
}

bool tieneCarpeta(std::string_view ruta, EstiloRuta e) {
  if (largoVolumen(ruta, e) > 0) return true;
  return std::any_of(ruta.begin(), ruta.end(), [e](char c) { return esSeparador(c, e); });
}

// --- Variables de entorno ---

namespace {

bool especialDeShell(char c) {
  return c == '*' || c == '#' || c == '$' || c == '@' || c == '!' || c == '?' || c == '-' || (c >= '0' && c <= '9');
}
bool alfanumerico(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Nombre tras un "$" y cuántos bytes ocupa; nombre vacío con ancho > 0: forma rota que se come.
std::pair<std::string_view, std::size_t> nombreDeShell(std::string_view s) {
  // The caller guarantees at least one character after the "$", so s[0] exists.
  if (s[0] == '{') {
    if (s.size() > 2 && especialDeShell(s[1]) && s[2] == '}') return {s.substr(1, 1), 3};
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i] == '}') {
        if (i == 1) return {{}, 2};
        return {s.substr(1, i - 1), i + 1};
      }
    }
    // With no closing brace only the "{" is consumed and the rest stays as text: "${abc" ends up
    // as "abc".
    return {{}, 1};
  }
  // A special name is one character long, so "$10" is the variable "1" followed by a literal 0.
  if (especialDeShell(s[0])) return {s.substr(0, 1), 1};
  std::size_t i = 0;
  while (i < s.size() && alfanumerico(s[i])) ++i;
  return {s.substr(0, i), i};
}

}  // namespace

std::string expandirRuta(std::string_view texto, const std::function<std::string(const std::string&)>& variable) {
  std::string r;
  // i marks the start of the text not yet copied, and j looks for the next "$". In "$HOME/a" the
  // name takes 4 bytes, so i moves to 5 and "/a" is copied at the end. Values are appended without
  // being expanded again.
  std::size_t i = 0;
  for (std::size_t j = 0; j < texto.size(); ++j) {
    if (texto[j] != '$' || j + 1 >= texto.size()) continue;
    r.append(texto.substr(i, j - i));
    auto [nombre, ancho] = nombreDeShell(texto.substr(j + 1));
    // Zero width means no name follows, as in "$/x", and the "$" is kept. A broken form has a
    // width but no name and leaves nothing behind.
    if (nombre.empty() && ancho == 0) r += '$';
    else if (!nombre.empty()) r += variable(std::string(nombre));
    j += ancho;
    i = j + 1;
  }
  r.append(texto.substr(std::min(i, texto.size())));
  return r;
}

// --- Línea de órdenes de Windows ---

std::string argumentoWindows(std::string_view s) {
  // Without the quotes an empty argument would vanish from the command line.
  if (s.empty()) return "\"\"";
  bool barras = s.find_first_of("\"\\") != std::string_view::npos;
  bool blancos = s.find_first_of(" \t") != std::string_view::npos;
  if (!barras && !blancos) return std::string(s);
  std::string r;
  if (blancos) r += '"';
  // Backslashes are copied as they come and counted. Before a quote, that count plus one more are
  // added: a\"b has one copied and two added, giving a\\\"b. Backslashes before another character
  // stay as they are.
  std::size_t seguidas = 0;
  for (char c : s) {
    if (c == '\\') {
      ++seguidas;
    } else {
      // Las barras ante una comilla se doblan, y la comilla se escapa.
      if (c == '"') r.append(seguidas + 1, '\\');
      seguidas = 0;
    }
    r += c;
  }
  if (blancos) {
    r.append(seguidas, '\\');
    r += '"';
  }
  return r;
}

std::string lineaOrdenesWindows(const std::vector<std::string>& argv) {
  std::string r;
  for (const auto& a : argv) {
    // An empty r can only mean the first argument, because an empty argument is written as two
    // quotes.
    if (!r.empty()) r += ' ';
    r += argumentoWindows(a);
  }
  return r;
}

// --- Búsqueda de programas ---

std::string buscarEnRaices(const std::vector<std::string>& raices, const std::vector<std::string>& nombres,
                           const SistemaArchivos& fs, EstiloRuta e) {
  // All roots are tried directly before any subfolder, so a direct hit in a later root beats a
  // nested one in an earlier root. Within a root, the order of the names is the order of
  // preference.
  for (const auto& raiz : raices) {
    if (raiz.empty()) continue;
    for (const auto& n : nombres) {
      std::string p = unirRutas({raiz, n}, e);
      if (fs.tipo(p) == TipoRuta::archivo) return p;
    }
  }
  for (const auto& raiz : raices) {
    if (raiz.empty()) continue;
    auto subs = fs.subcarpetas(raiz);
    if (!subs) continue;
    // Sorting makes the choice independent of the order in which the folders are listed. The
    // comparison is by bytes, so app-10 comes before app-9. Here the subfolder order outranks the
    // name order.
    std::sort(subs->begin(), subs->end());
    for (const auto& sub : *subs) {
      for (const auto& n : nombres) {
        std::string p = unirRutas({raiz, sub, n}, e);
        if (fs.tipo(p) == TipoRuta::archivo) return p;
      }
    }
  }
  return {};
}

// --- Accesos ---

Resultado<std::string> abrirBoton(const Boton& b, const Abridores& a) {
  auto resultado = [](Error e, std::string mensaje) { return e ? falla(std::move(*e)) : exito(std::move(mensaje)); };
  if (b.Tipo == "url") return resultado(a.conShell(b.Target), "Abriendo " + b.Nombre + " en el PC");
  if (b.Tipo == "ajustes") return resultado(a.ajustes(), "Abriendo Ajustes de Windows");
  if (b.Tipo == "carpeta") {
    std::string carpeta = expandirRuta(b.Target, a.variable);
    // An empty target, or one whose variables expand to nothing, opens the home folder.
    if (carpeta.empty()) carpeta = a.inicio();
    return resultado(a.carpeta(carpeta), "Abriendo carpeta");
  }
  if (b.Tipo != "programa") return falla("tipo de botón desconocido: " + b.Tipo);

  auto existe = [](const std::string& r) { return !r.empty() && existeArchivo(r); };
  std::string ruta = expandirRuta(b.Target, a.variable);
  // The configured path wins; the search runs only when that file does not exist. Its result is
  // checked again below, since it may be empty.
  if (!existe(ruta) && !b.Buscar.empty()) ruta = a.buscar(b.Buscar);
  if (!existe(ruta)) return falla("No encontré " + b.Nombre + " en el PC. Escribe su ruta en config.json (campo target).");
  // Un nombre suelto se comprobó en la carpeta de trabajo: se inicia ese, no uno del PATH.
  std::string programa = tieneCarpeta(ruta, a.estilo) ? ruta : std::string(".") + separador(a.estilo) + ruta;
  // The program starts in its own folder. For a bare name such as "x" that folder is ".", which
  // matches the "./x" being started.
  if (auto f = funcionesPC().iniciarProceso({programa, b.Args, carpetaDeRuta(ruta, a.estilo)}))
    return falla("No se pudo abrir " + b.Nombre + ": " + f->texto);
  return exito("Abriendo " + b.Nombre);
}

// --- Acciones rápidas, teclas multimedia, volumen ---

Resultado<std::string> accionRapidaCon(std::string_view valor, const AccionesRapidas& a) {
  struct Fila {
    const char* nombre;
    const std::function<Error()>* hacer;
    const char* mensaje;
  };
  // The rows point at the functions in a instead of copying them, so the table must not outlive
  // the call. The chosen function is called directly and has to be set.
  const Fila tabla[] = {
      {"ajustes", &a.ajustes, "Abriendo Ajustes de Windows"},
      {"captura", &a.captura, "Captura: selecciona la zona en el PC"},
      {"bloquear", &a.bloquear, "PC bloqueado"},
      {"pantalla", &a.pantalla, "Pantalla del PC apagada (mueve el mouse para encenderla)"},
      {"silencio", &a.silencio, "Silencio activado/desactivado"},
      {"explorador", &a.explorador, "Abriendo el Explorador"},
  };
  std::string v = minusculas(valor);
  for (const auto& f : tabla) {
    if (v != f.nombre) continue;
    if (auto e = (*f.hacer)()) return falla(std::move(*e));
    return exito(std::string(f.mensaje));
  }
  return falla("acción rápida desconocida");
}

std::optional<int> comandoMedia(std::string_view valor) {
  std::string v = minusculas(valor);
  if (v == "anterior") return kAppAnterior;
  if (v == "play") return kAppPlayPausa;
  if (v == "siguiente") return kAppSiguiente;
  if (v == "silencio") return kAppSilencio;
  return std::nullopt;
}

std::int64_t nivelAcotado(std::int64_t nivel) { return std::clamp<std::int64_t>(nivel, 0, 100); }

// Stops at the first command that fails, and the volume then stays where the steps sent so far
// have left it.
Error volumenPorPasos(std::int64_t nivel, const std::function<Error(int)>& comandoApp) {
  nivel = nivelAcotado(nivel);
  // Cada paso mueve 2 puntos: 50 bajadas dejan el volumen en 0 desde cualquier nivel.
  for (int i = 0; i < 50; ++i)
    if (auto e = comandoApp(kAppBajarVolumen)) return e;
  // Odd levels round up: 45 takes 23 steps and lands on 46, 100 takes 50, and 0 takes none.
  for (std::int64_t i = 0, pasos = (nivel + 1) / 2; i < pasos; ++i)
    if (auto e = comandoApp(kAppSubirVolumen)) return e;
  return std::nullopt;
}

Error ajustarVolumenCon(std::int64_t nivel, const std::function<Error(std::int64_t)>& fijar,
                        const std::function<Error(int)>& pasos) {
  nivel = nivelAcotado(nivel);
  // A missing exact function counts as a failure with this text, so the stepped route still gets
  // its turn.
  Error exacto = fijar ? fijar(nivel) : Error("no hay forma de fijar el volumen");
  // Sin nivel exacto, a pasos; si tampoco, el primer error dice más.
  if (exacto && (!pasos || volumenPorPasos(nivel, pasos))) return exacto;
  // Reached only when one of the two routes worked, so a failed change leaves the cache as it was.
  cacheVolumen().anotarNivel(nivel);
  return std::nullopt;
}

namespace {

// El número que sigue a `desde` (tras blancos), o nada.
std::optional<double> numeroTras(std::string_view s, std::size_t desde) {
  while (desde < s.size() && (s[desde] == ' ' || s[desde] == '\t')) ++desde;
  double v = 0;
  auto [fin, ec] = std::from_chars(s.data() + desde, s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which must not reach the rounding.
  if (ec != std::errc() || fin == s.data() + desde || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Clamping before rounding keeps a huge number within the integer's range. The outer limits lie
// beyond 0 and 100, so the second clamp still decides: 153.2 becomes 153 and then 100.
std::int64_t nivelDe(double porcentaje) {
  return nivelAcotado(static_cast<std::int64_t>(std::lround(std::clamp(porcentaje, -1.0, 1000.0))));
}

}  // namespace

std::optional<LecturaVolumen> leerSalidaWpctl(std::string_view salida) {
  constexpr std::string_view kClave = "Volume:";
  auto p = salida.find(kClave);
  if (p == std::string_view::npos) return std::nullopt;
  // The number is a fraction: "Volume: 0.45 [MUTED]" gives level 45 with silence on.
  auto v = numeroTras(salida, p + kClave.size());
  if (!v) return std::nullopt;
  // Por encima de 1.0 está amplificado: el panel llega a 100.
  return LecturaVolumen{nivelDe(*v * 100), salida.find("[MUTED]", p) != std::string_view::npos};
}

std::optional<LecturaVolumen> leerSalidaPactl(std::string_view volumen, std::string_view silencio) {
  // Un porcentaje por canal: cuenta el más alto, como en el control de volumen del escritorio.
  std::optional<double> mayor;
  for (std::size_t p = volumen.find('%'); p != std::string_view::npos; p = volumen.find('%', p + 1)) {
    std::size_t i = p;
    while (i > 0 && volumen[i - 1] >= '0' && volumen[i - 1] <= '9') --i;
    // Walks back over the digits before the sign; a "%" without any is not a reading.
    if (i == p) continue;
    if (auto v = numeroTras(volumen.substr(0, p), i)) mayor = std::max(mayor.value_or(0), *v);
  }
  constexpr std::string_view kClave = "Mute:";
  auto m = silencio.find(kClave);
  if (!mayor || m == std::string_view::npos) return std::nullopt;
  std::string_view resto = silencio.substr(m + kClave.size());
  // With only blanks left the search returns npos, and the minimum turns that into the whole
  // length, leaving an empty text.
  resto.remove_prefix(std::min(resto.find_first_not_of(" \t"), resto.size()));
  bool si = resto.rfind("yes", 0) == 0, no = resto.rfind("no", 0) == 0;
  // Any other word gives no reading at all, rather than a guess about the silence.
  if (!si && !no) return std::nullopt;
  return LecturaVolumen{nivelDe(*mayor), si};
}

// The clock is called with the mutex held, so it must not call back into the cache; the reader and
// the launcher run without it.
CacheVolumen::CacheVolumen(Leer leer, Lanzar lanzar, std::function<Reloj::time_point()> ahora)
    : leer_(std::move(leer)), lanzar_(std::move(lanzar)), ahora_(std::move(ahora)) {}

// Answers from the stored value and, when that is older than kVida, launches a new reading without
// waiting for its result here. Age is judged twice: kVida decides when to refresh, kCaducidad when
// the value is too old to return.
std::optional<LecturaVolumen> CacheVolumen::actual() {
  std::uint64_t turno = 0, sello = 0;
  {
    std::lock_guard lock(mu_);
    auto t = ahora_();
    bool vieja = !cuando_ || t - *cuando_ >= kVida;
    // Una lectura que no vuelve (un programa colgado) no deja el volumen sin leer para siempre.
    if (vieja && (!enCurso_ || t - lanzadaEn_ >= kAbandono)) {
      // The turn identifies this reading, and the copied seal tells later whether the program
      // changed the volume while it ran. A turn of 0 means there is nothing to launch.
      turno = enCurso_ = ++turno_;
      sello = sello_;
      lanzadaEn_ = t;
    }
  }
  if (turno) {
    // Launched with the mutex released, because terminar locks it again and a launcher that ran
    // the task in place would block. The task keeps this, so the cache has to outlive it.
    bool lanzada = lanzar_([this, turno, sello] {
      std::optional<LecturaVolumen> r;
      // An exception leaving a thread's function would end the process; a reader that throws
      // counts as having no reading.
      try {
        r = leer_();
      } catch (...) {
        r.reset();
      }
      terminar(turno, sello, r);
    });
    if (!lanzada) {
      std::lock_guard lock(mu_);
      // Frees the slot so the next call can try again at once, unless a newer reading has already
      // taken it.
      if (enCurso_ == turno) enCurso_ = 0;
    }
  }
  std::lock_guard lock(mu_);
  if (!cuando_ || ahora_() - *cuando_ >= kCaducidad) return std::nullopt;
  return valor_;
}

void CacheVolumen::terminar(std::uint64_t turno, std::uint64_t sello, std::optional<LecturaVolumen> r) {
  std::optional<LecturaVolumen> nuevo;
  {
    std::lock_guard lock(mu_);
    if (enCurso_ == turno) enCurso_ = 0;
    // Una lectura empezada antes de que el programa cambiara el volumen traería el de antes.
    if (sello != sello_ || turno < aceptado_) return;
    aceptado_ = turno;
    if (r) nuevo = poner(*r);
    else valor_.reset();
    cuando_ = ahora_();
  }
  avisar(nuevo);
}

std::optional<LecturaVolumen> CacheVolumen::poner(const LecturaVolumen& l) {
  bool cambio = !valor_ || *valor_ != l;
  valor_ = l;
  cuando_ = ahora_();
  if (!cambio) return std::nullopt;
  return l;
}

void CacheVolumen::avisar(const std::optional<LecturaVolumen>& l) {
  if (!l) return;
  std::function<void(const LecturaVolumen&)> f;
  {
    std::lock_guard lock(mu_);
    f = aviso_;
  }
  if (f) f(*l);
}

void CacheVolumen::alCambiar(std::function<void(const LecturaVolumen&)> aviso) {
  std::lock_guard lock(mu_);
  aviso_ = std::move(aviso);
}

void CacheVolumen::anotarNivel(std::int64_t nivel) {
  std::optional<LecturaVolumen> nuevo;
  {
    std::lock_guard lock(mu_);
    ++sello_;
    if (!valor_) return;
    nuevo = poner({nivelAcotado(nivel), valor_->silencio});
  }
  avisar(nuevo);
}

void CacheVolumen::alternarSilencio() {
  std::optional<LecturaVolumen> nuevo;
  {
    std::lock_guard lock(mu_);
    ++sello_;
    if (!valor_) return;
    nuevo = poner({valor_->nivel, !valor_->silencio});
  }
  avisar(nuevo);
}

void CacheVolumen::anotar(const LecturaVolumen& l) {
  std::optional<LecturaVolumen> nuevo;
  {
    std::lock_guard lock(mu_);
    ++sello_;
    nuevo = poner({nivelAcotado(l.nivel), l.silencio});
  }
  avisar(nuevo);
}

VigiaVolumen::VigiaVolumen(std::function<bool()> hayOyentes) : hayOyentes_(std::move(hayOyentes)) {
  try {
    hilo_ = std::thread([this] {
      try {
        correr();
      } catch (...) {
        // Sin avisos del volumen: el estado de cada 3 s sigue trayéndolo.
      }
    });
  } catch (...) {
  }
}

VigiaVolumen::~VigiaVolumen() {
  {
    std::lock_guard lock(mu_);
    parar_ = true;
  }
  cv_.notify_all();
  if (hilo_.joinable()) hilo_.join();
}

void VigiaVolumen::correr() {
  while (!esperar(std::chrono::milliseconds(0))) {
    if (hayOyentes_()) vigilar();
    else esperar(std::chrono::seconds(1));
  }
}

bool VigiaVolumen::esperar(std::chrono::milliseconds t) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, t, [this] { return parar_; });
}

// Created on first use, when it copies leerVolumen from the table; replacing that function later
// does not affect this cache.
CacheVolumen& cacheVolumen() {
  // Nunca se destruye: una lectura suelta puede seguir en su hilo cuando el proceso termina.
  static CacheVolumen* c = new CacheVolumen(
      [leer = funcionesPC().leerVolumen] { return leer ? leer() : std::nullopt; },
      [](std::function<void()> tarea) {
        // Creating a thread can throw when resources run out. Returning false lets actual() free
        // the slot.
        try {
          std::thread(std::move(tarea)).detach();
          return true;
        } catch (...) {
          return false;
        }
      });
  return *c;
}

Error acordeCaptura(const FuncionesPC& f) {
  constexpr std::uint8_t kWin = 0x5B, kMayus = 0x10, kS = 0x53;
  constexpr std::uint32_t kSoltar = 2;
  // Si no se puede pulsar la primera, no se pulsa nada: ninguna tecla queda abajo.
  if (auto e = f.pulsarTecla(kWin, 0)) return e;
  // From here on errors are ignored: returning early would skip the releases and leave the first
  // key down. The keys are released in reverse order.
  f.pulsarTecla(kMayus, 0);
  f.pulsarTecla(kS, 0);
  f.esperar(std::chrono::milliseconds(60));
  f.pulsarTecla(kS, kSoltar);
  f.pulsarTecla(kMayus, kSoltar);
  f.pulsarTecla(kWin, kSoltar);
  return std::nullopt;
}

// --- Estado del PC ---

double MuestreadorCPU::muestra(const std::function<std::optional<TiemposCPU>()>& leer) {
  // The lock also covers the reading, so two callers cannot store their samples out of order.
  std::lock_guard lock(mu_);
  auto t = leer();
  // A failed reading repeats the last result and keeps the old base, so the next good one measures
  // over a longer span.
  if (!t) return ultimoCPU_;
  // A zero kernel time means there is no earlier sample: the first good call only stores the base.
  if (ultimoKernel_ != 0) {
    // Aritmética sin signo: los desbordes intermedios se anulan.
    std::uint64_t total = (t->kernel - ultimoKernel_) + (t->user - ultimoUser_);
    // Two calls so close that no counter moved would divide by zero; the last result stands.
    if (total != 0) {
      // The kernel time is taken to include the idle time. With kernel +800, user +200 and idle
      // +700, the total is 1000, the use is 300 and the load is 30 %.
      std::uint64_t uso = total - (t->idle - ultimoIdle_);
      ultimoCPU_ = std::clamp(static_cast<double>(uso) * 100 / static_cast<double>(total), 0.0, 100.0);
    }
  }
  ultimoIdle_ = t->idle;
  ultimoKernel_ = t->kernel;
  ultimoUser_ = t->user;
  return ultimoCPU_;
}

MuestreadorCPU& muestreadorCPU() {
  static MuestreadorCPU m;
  return m;
}

// A group of keys is written only when its data could be read and its total is not zero, which
// would break the division. Whoever reads the status must therefore accept missing keys; only cpu
// and red are present in every case.
Json armarEstado(const LecturasPC& l) {
  constexpr double kGiB = 9.313225746154785e-10;  // 2^-30
  Json e = Json::object();
  e["cpu"] = l.cpu;
  if (l.memTotal && l.memDisponible && *l.memTotal != 0) {
    // Used memory is the total minus what is available: 16 GiB with 12 available gives 4 used and
    // 25 %.
    std::uint64_t usada = *l.memTotal - *l.memDisponible;
    e["ram_pct"] = static_cast<double>(usada) * 100 / static_cast<double>(*l.memTotal);
    e["ram_usada_gb"] = static_cast<double>(usada) * kGiB;
    e["ram_total_gb"] = static_cast<double>(*l.memTotal) * kGiB;
  }
  if (l.discoTotal && l.discoLibre && *l.discoTotal != 0) {
    std::uint64_t usado = *l.discoTotal - *l.discoLibre;
    e["disco_pct"] = static_cast<double>(usado) * 100 / static_cast<double>(*l.discoTotal);
    e["disco_libre_gb"] = static_cast<double>(*l.discoLibre) * kGiB;
    e["disco_total_gb"] = static_cast<double>(*l.discoTotal) * kGiB;
  }
  if (l.arranqueMs != 0) e["uptime_seg"] = l.arranqueMs / 1000;
  if (!l.ips.empty()) {
    e["red"] = "Conectado";
    e["ip"] = l.ips.front();
  } else {
    e["red"] = "Sin red";
  }
  if (l.volumen) {
    e["volumen"] = l.volumen->nivel;
    e["silencio"] = l.volumen->silencio;
  }
  return e;
}

}  // namespace zv
