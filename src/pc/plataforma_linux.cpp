// plataforma.h en Linux: procesos con posix_spawn, ayudantes del escritorio y lecturas de /proc.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "pc/plataforma.h"
#include "sistema/sistema.h"

namespace zv {

// --- Control del PC ---

namespace {

constexpr EstiloRuta kEstilo = EstiloRuta::posix;

// Un hilo por proceso recoge su final: nunca queda un zombi y nadie espera.
void recoger(pid_t pid) {
  try {
    std::thread([pid] {
      int estado;
      while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Sin hilo el proceso sigue igual; solo queda su entrada al terminar.
  }
}

// Dueño de un registro de posix_spawn: lo inicia al crearse y lo destruye al salir.
template <class T, int (*iniciar)(T*), int (*destruir)(T*)>
struct Registro {
  T a;
  Registro() { iniciar(&a); }
  ~Registro() { destruir(&a); }
  Registro(const Registro&) = delete;
  Registro& operator=(const Registro&) = delete;
};
using AccionesArchivo =
    Registro<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using AtributosArranque = Registro<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

// El hijo empieza sin señales bloqueadas y con todas en su acción por defecto, más `banderas`.
void senalesLimpias(AtributosArranque& atributos, short banderas) {
  sigset_t ninguna, todas;
  sigemptyset(&ninguna);
  sigfillset(&todas);
  ::posix_spawnattr_setsigmask(&atributos.a, &ninguna);
  ::posix_spawnattr_setsigdefault(&atributos.a, &todas);
  ::posix_spawnattr_setflags(&atributos.a, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | banderas));
}

std::optional<FalloArranque> iniciarProcesoReal(const Arranque& arr) {
  AccionesArchivo acciones;
  ::posix_spawn_file_actions_addopen(&acciones.a, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&acciones.a, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&acciones.a, 1, 2);
  // Ni el socket de escucha ni otro descriptor del servidor pasan al programa.
  ::posix_spawn_file_actions_addclosefrom_np(&acciones.a, 3);
  if (!arr.carpeta.empty()) ::posix_spawn_file_actions_addchdir_np(&acciones.a, arr.carpeta.c_str());

  AtributosArranque atributos;
  // Sesión propia: cerrar la consola del servidor no cierra lo que se abrió.
  senalesLimpias(atributos, POSIX_SPAWN_SETSID);

  // La carpeta del hijo cambia antes de buscar el programa: una ruta relativa
  // tiene que quedar fijada respecto a la carpeta del servidor.
  std::string programa = arr.programa;
  if (!arr.carpeta.empty() && programa.find('/') != std::string::npos && programa.front() != '/')
    programa = unirRuta(carpetaActual(), programa);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programa.c_str()));
  for (const auto& x : arr.args) argv.push_back(const_cast<char*>(x.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  bool enPath = programa.find('/') == std::string::npos;
  int r = enPath ? ::posix_spawnp(&pid, programa.c_str(), &acciones.a, &atributos.a, argv.data(), environ)
                 : ::posix_spawn(&pid, programa.c_str(), &acciones.a, &atributos.a, argv.data(), environ);
  if (r != 0) return FalloArranque{arr.programa + ": " + textoErrorSistema(r), r == ENOENT};
  recoger(pid);
  return std::nullopt;
}

struct CierraDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

SistemaArchivos sistemaArchivos() {
  SistemaArchivos fs;
  fs.tipo = [](const std::string& ruta) {
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) return TipoRuta::nada;
    return S_ISDIR(st.st_mode) ? TipoRuta::carpeta : TipoRuta::archivo;
  };
  fs.subcarpetas = [](const std::string& ruta) -> std::optional<std::vector<std::string>> {
    std::unique_ptr<DIR, CierraDir> d(::opendir(ruta.c_str()));
    if (!d) return std::nullopt;
    std::vector<std::string> r;
    while (auto* e = ::readdir(d.get())) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      bool carpeta = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        carpeta = ::lstat(unirRuta(ruta, n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (carpeta) r.push_back(std::move(n));
    }
    return r;
  };
  return fs;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() { cerrar(); }
  void cerrar() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// El entorno del servidor con los mensajes en inglés: las salidas se leen por sus palabras.
std::vector<std::string> entornoSinIdioma() {
  std::vector<std::string> r;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.rfind("LC_ALL=", 0) == 0 || v.rfind("LANGUAGE=", 0) == 0) continue;
    r.emplace_back(v);
  }
  r.emplace_back("LC_ALL=C");
  return r;
}

// Arranca `programa` con su salida estándar en `lectura`, sin entrada ni errores; 0 si no arranca.
pid_t lanzarConSalida(const std::string& programa, const std::vector<std::string>& args, Descriptor& lectura) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
  lectura.fd = fds[0];
  Descriptor escritura{fds[1]};
  AccionesArchivo acciones;
  ::posix_spawn_file_actions_addopen(&acciones.a, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&acciones.a, escritura.fd, 1);
  ::posix_spawn_file_actions_addopen(&acciones.a, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&acciones.a, 3);
  AtributosArranque atributos;
  senalesLimpias(atributos, 0);

  std::vector<std::string> entorno = entornoSinIdioma();
  std::vector<char*> env, argv{const_cast<char*>(programa.c_str())};
  for (auto& e : entorno) env.push_back(e.data());
  env.push_back(nullptr);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, programa.c_str(), &acciones.a, &atributos.a, argv.data(), env.data()) != 0) return 0;
  return pid;
}

// La salida estándar de un programa que termina solo, si acaba bien antes del límite; si no, se mata.
std::optional<std::string> salidaDe(const std::string& programa, const std::vector<std::string>& args,
                                    std::chrono::milliseconds limite) {
  Descriptor lectura;
  pid_t pid = lanzarConSalida(programa, args, lectura);
  if (!pid) return std::nullopt;

  std::string salida;
  bool aTiempo = true;
  auto fin = std::chrono::steady_clock::now() + limite;
  for (;;) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
    if (queda <= 0) {
      aTiempo = false;
      break;
    }
    pollfd p{lectura.fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(queda));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) aTiempo = false;
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = ::read(lectura.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (salida.size() < 65536) salida.append(buf, static_cast<std::size_t>(n));
  }
  if (!aTiempo) ::kill(pid, SIGKILL);
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  if (!aTiempo || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return salida;
}

constexpr std::chrono::milliseconds kLimiteAudio{1500};

std::optional<LecturaVolumen> leerVolumenReal() {
  if (auto s = salidaDe("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, kLimiteAudio))
    if (auto v = leerSalidaWpctl(*s)) return v;
  auto volumen = salidaDe("pactl", {"get-sink-volume", "@DEFAULT_SINK@"}, kLimiteAudio);
  if (!volumen) return std::nullopt;
  auto silencio = salidaDe("pactl", {"get-sink-mute", "@DEFAULT_SINK@"}, kLimiteAudio);
  if (!silencio) return std::nullopt;
  return leerSalidaPactl(*volumen, *silencio);
}

Error fijarVolumenReal(std::int64_t nivel) {
  // El nivel exacto de una vez, no a pasos.
  std::string n = std::to_string(nivelAcotado(nivel)) + "%";
  return iniciarPrimero({{"wpctl", {"set-volume", "@DEFAULT_AUDIO_SINK@", n}},
                         {"pactl", {"set-sink-volume", "@DEFAULT_SINK@", n}}});
}

Error alternarSilencio() {
  return iniciarPrimero({{"wpctl", {"set-mute", "@DEFAULT_AUDIO_SINK@", "toggle"}},
                         {"pactl", {"set-sink-mute", "@DEFAULT_SINK@", "toggle"}}});
}

Error abrirAjustes() {
  std::vector<Arranque> programas;
  for (const char* p : {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-settings-manager",
                        "cinnamon-settings", "mate-control-center", "lxqt-config"})
    programas.push_back({p, {}});
  return iniciarPrimero(programas);
}

// xdg-open no entiende "--": lo que empieza por "-" se pasa de forma que no parezca una opción.
std::string sinPareceOpcion(const std::string& destino) {
  return !destino.empty() && destino.front() == '-' ? "./" + destino : destino;
}

Error abrirCarpeta(const std::string& carpeta) { return iniciar("xdg-open", {sinPareceOpcion(carpeta)}); }

std::string carpetaPersonal() { return variableEntorno("HOME"); }

Error sinAppCommand(int) { return "Los comandos de aplicación solo existen en Windows."; }
Error sinTeclas(std::uint8_t, std::uint32_t) { return "Las pulsaciones sintéticas solo existen en Windows."; }

std::optional<TiemposCPU> tiemposCPU() {
  std::string texto, error;
  if (leerArchivo("/proc/stat", texto, error) != Lectura::ok || texto.rfind("cpu ", 0) != 0) return std::nullopt;
  // user nice system idle iowait irq softirq steal; guest ya va dentro de user.
  std::uint64_t v[8] = {};
  const char* p = texto.c_str() + 4;
  for (auto& x : v) {
    char* fin = nullptr;
    x = std::strtoull(p, &fin, 10);
    if (fin == p) return std::nullopt;
    p = fin;
  }
  TiemposCPU t;
  t.idle = v[3] + v[4];
  t.kernel = v[2] + v[5] + v[6] + v[7] + t.idle;
  t.user = v[0] + v[1];
  return t;
}

std::optional<std::uint64_t> campoMeminfo(const std::string& texto, std::string_view clave) {
  std::size_t p = 0;
  while (p < texto.size()) {
    std::size_t fin = texto.find('\n', p);
    if (fin == std::string::npos) fin = texto.size();
    std::string_view linea(texto.data() + p, fin - p);
    if (linea.size() > clave.size() && linea.substr(0, clave.size()) == clave && linea[clave.size()] == ':') {
      std::string numero(linea.substr(clave.size() + 1));
      char* resto = nullptr;
      std::uint64_t kb = std::strtoull(numero.c_str(), &resto, 10);
      if (resto == numero.c_str()) return std::nullopt;
      return kb * 1024;
    }
    p = fin + 1;
  }
  return std::nullopt;
}

}  // namespace

FuncionesPC funcionesDelSistema() {
  return {iniciarProcesoReal, sinAppCommand, sinTeclas, {}, leerVolumenReal, fijarVolumenReal};
}

std::string buscarPrograma(const std::vector<std::string>& nombres) {
  std::string casa = carpetaPersonal();
  auto en = [&](std::string_view sub) { return unirRutas({casa, sub}, kEstilo); };
  std::vector<std::string> raices = {en("Desktop"), en("Downloads"), en("Documents"),
                                     en(".local/bin"), "/usr/local/bin", "/usr/bin"};
  return buscarEnRaices(raices, nombres, sistemaArchivos(), kEstilo);
}

Error abrirConShell(const std::string& target) { return iniciar("xdg-open", {sinPareceOpcion(target)}); }

Resultado<std::string> ejecutarBoton(const Boton& b) {
  Abridores a{abrirConShell, abrirAjustes, abrirCarpeta, carpetaPersonal, variableEntorno, buscarPrograma, kEstilo};
  return abrirBoton(b, a);
}

Resultado<std::string> accionRapida(std::string_view valor) {
  AccionesRapidas a;
  a.ajustes = abrirAjustes;
  a.captura = [] {
    return iniciarPrimero({{"gnome-screenshot", {"-a"}}, {"spectacle", {"-r"}}, {"flameshot", {"gui"}}});
  };
  a.bloquear = [] { return iniciar("loginctl", {"lock-session"}); };
  a.pantalla = [] {
    return iniciarPrimero({{"xset", {"dpms", "force", "off"}}, {"kscreen-doctor", {"--dpms", "off"}}});
  };
  a.silencio = alternarSilencio;
  a.explorador = [] { return abrirCarpeta(carpetaPersonal()); };
  return accionRapidaCon(valor, a);
}

Error teclaMedia(std::string_view valor) {
  auto c = comandoMedia(valor);
  if (!c) return kMediaDesconocido;
  switch (*c) {
    case kAppAnterior: return iniciar("playerctl", {"previous"});
    case kAppPlayPausa: return iniciar("playerctl", {"play-pause"});
    case kAppSiguiente: return iniciar("playerctl", {"next"});
    default: return alternarSilencio();
  }
}

Error ajustarVolumen(std::int64_t nivel) { return ajustarVolumenCon(nivel, funcionesPC().fijarVolumen, {}); }

double cpuPorcentaje() { return muestreadorCPU().muestra(tiemposCPU); }

Json leerEstadoPC() {
  LecturasPC l;
  l.cpu = cpuPorcentaje();
  std::string meminfo, error;
  if (leerArchivo("/proc/meminfo", meminfo, error) == Lectura::ok) {
    auto total = campoMeminfo(meminfo, "MemTotal"), disponible = campoMeminfo(meminfo, "MemAvailable");
    if (total && disponible) {
      l.memTotal = total;
      l.memDisponible = disponible;
    }
  }
  struct statvfs sv;
  if (::statvfs("/", &sv) == 0) {
    l.discoTotal = static_cast<std::uint64_t>(sv.f_blocks) * sv.f_frsize;
    l.discoLibre = static_cast<std::uint64_t>(sv.f_bfree) * sv.f_frsize;
  }
  struct timespec ts;
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
    l.arranqueMs = static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
  l.ips = ipsLocales();
  l.volumen = cacheVolumen().actual();
  return armarEstado(l);
}

namespace {

// Hasta que `pactl subscribe` termine o paren a `v`; false si no llegó a arrancar o murió al momento.
bool suscribirse(VigiaVolumen& v) {
  auto leer = [] {
    if (auto l = leerVolumenReal()) cacheVolumen().anotar(*l);
  };
  Descriptor lectura;
  pid_t pid = lanzarConSalida("pactl", {"subscribe"}, lectura);
  if (!pid) return false;
  auto desde = std::chrono::steady_clock::now();
  leer();
  std::string linea;
  while (!v.esperar(std::chrono::milliseconds(0))) {
    pollfd p{lectura.fd, POLLIN, 0};
    int r = ::poll(&p, 1, 500);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;
    char buf[1024];
    ssize_t n = ::read(lectura.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bool cambio = false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        if (linea.size() < 512) linea += buf[i];
        continue;
      }
      // "Event 'change' on sink #0"; también cuando cambia la salida por defecto ("on server").
      if (linea.find(" on sink ") != std::string::npos || linea.find(" on server") != std::string::npos) cambio = true;
      linea.clear();
    }
    if (cambio) leer();
  }
  ::kill(pid, SIGTERM);
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  // Un pactl que muere al momento (sin servidor de sonido) no se relanza sin pausa.
  return std::chrono::steady_clock::now() - desde >= std::chrono::seconds(5);
}

}  // namespace

// Con `pactl subscribe` el sistema avisa de cada cambio de la salida; sin él, una
// lectura por segundo mientras alguien escucha, y al medio minuto se prueba otra vez.
void VigiaVolumen::vigilar() {
  if (suscribirse(*this)) return;
  auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < hasta && hayOyentes_()) {
    if (auto l = leerVolumenReal()) cacheVolumen().anotar(*l);
    if (esperar(std::chrono::milliseconds(1000))) return;
  }
}

}  // namespace zv
