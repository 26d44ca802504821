// sistema.h en Linux: consola, rutas, archivos, azar, resumen y direcciones con POSIX.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "sistema/sistema.h"

namespace zv {

namespace {

std::string textoErrno(int e) { return std::strerror(e); }

// Sole owner of a file descriptor, with -1 meaning none. It cannot be copied, since two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { cerrar(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives back the result of close so that a writer can notice a late error. fd_ becomes -1 even
  // on failure: Linux has already released the number, and another thread may have received it for
  // a different file.
  int cerrar() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

void prepararConsola() {}

std::string textoErrorSistema(int codigo) { return textoErrno(codigo); }

std::string rutaEjecutable() {
  char buf[PATH_MAX];
  // readlink adds no final zero, so the length comes from n.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string carpetaActual() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  return buf;
}

std::string carpetaDe(std::string_view ruta) {
  auto p = ruta.find_last_of('/');
  // "zv.conf" gives ".", "/zv.conf" gives "/" and "/etc/zv.conf" gives "/etc".
  if (p == std::string_view::npos) return ".";
  if (p == 0) return "/";
  return std::string(ruta.substr(0, p));
}

std::string unirRuta(std::string_view carpeta, std::string_view nombre) {
  if (carpeta.empty()) return std::string(nombre);
  std::string r(carpeta);
  if (r.back() != '/') r += '/';
  r += nombre;
  return r;
}

Lectura leerArchivo(const std::string& ruta, std::string& contenido, std::string& error) {
  contenido.clear();
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, because building the message may change errno.
    int e = errno;
    error = "open " + ruta + ": " + textoErrno(e);
    return e == ENOENT ? Lectura::noExiste : Lectura::error;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "read " + ruta + ": " + textoErrno(errno);
      // Drops what was already read, so a failure never hands over half a file.
      contenido.clear();
      return Lectura::error;
    }
    if (n == 0) break;
    contenido.append(buf, static_cast<std::size_t>(n));
  }
  return Lectura::ok;
}

bool existeArchivo(const std::string& ruta) {
  struct stat st;
  return ::stat(ruta.c_str(), &st) == 0;
}

Error escribirArchivoAtomico(const std::string& ruta, std::string_view datos, unsigned permisos) {
  struct stat st;
  mode_t modo = static_cast<mode_t>(permisos);
  // The rename puts a new file in place of the old one, so the old mode has to be carried over by
  // hand.
  if (::stat(ruta.c_str(), &st) == 0) modo = st.st_mode & 07777;

  // El número del proceso en el nombre: al arrancar se sabe si su dueño vive.
  std::string plantilla = ruta + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkostemp writes the chosen name over the X's, so from here plantilla is the real path that
  // unlink and rename need. The file starts with mode 0600 and fchmod then sets the wanted one,
  // which the umask does not alter.
  Descriptor fd(::mkostemp(plantilla.data(), O_CLOEXEC));
  if (fd.get() < 0) return "open " + ruta + ": " + textoErrno(errno);
  // The caller passes errno as an argument, so it is read before close and unlink can overwrite
  // it.
  auto fallar = [&](const std::string& paso, int e) -> Error {
    fd.cerrar();
    ::unlink(plantilla.c_str());
    return paso + " " + ruta + ": " + textoErrno(e);
  };
  if (::fchmod(fd.get(), modo) != 0) return fallar("chmod", errno);
  const char* p = datos.data();
  std::size_t queda = datos.size();
  while (queda > 0) {
    ssize_t n = ::write(fd.get(), p, queda);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fallar("write", errno);
    }
    // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
    p += n;
    queda -= static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename. Otherwise a power cut could leave the final name
  // pointing to an incomplete file.
  if (::fsync(fd.get()) != 0) return fallar("sync", errno);
  if (fd.cerrar() != 0) return fallar("close", errno);
  if (::rename(plantilla.c_str(), ruta.c_str()) != 0) {
    int e = errno;
    ::unlink(plantilla.c_str());
    return "rename " + ruta + ": " + textoErrno(e);
  }
  // Syncing the folder makes the rename itself durable. The new file is already in place by now,
  // so a failure here is not reported.
  Descriptor dir(::open(carpetaDe(ruta).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return std::nullopt;
}

std::size_t borrarTemporalesHuerfanos(const std::string& ruta) {
  std::string carpeta = carpetaDe(ruta);
  auto barra = ruta.find_last_of('/');
  std::string prefijo = (barra == std::string::npos ? ruta : ruta.substr(barra + 1)) + ".tmp-";
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(carpeta.c_str()), ::closedir);
  if (!d) return 0;
  // Names are collected first and deleted later, so the folder does not change while readdir walks
  // it.
  std::vector<std::string> huerfanos;
  while (auto* e = ::readdir(d.get())) {
    std::string_view n = e->d_name;
    if (n.substr(0, prefijo.size()) != prefijo) continue;
    // Otro proceso vivo puede estar guardando; el nuestro aún no escribió nada.
    auto pid = static_cast<pid_t>(pidDeTemporal(n.substr(prefijo.size())));
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
    // belongs to someone else. "zv.conf.tmp-4321-a1B2c3" is kept while process 4321 lives. A name
    // without a readable number gives 0 and is deleted.
    if (pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM)) continue;
    huerfanos.emplace_back(n);
  }
  std::size_t borrados = 0;
  for (const auto& n : huerfanos)
    if (::unlink(unirRuta(carpeta, n).c_str()) == 0) ++borrados;
  return borrados;
}

bool bytesAleatorios(std::uint8_t* destino, std::size_t n) {
  std::size_t hecho = 0;
  while (hecho < n) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so it continues
    // from hecho. On false, destino may be partly filled.
    ssize_t r = ::getrandom(destino + hecho, n - hecho, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    hecho += static_cast<std::size_t>(r);
  }
  return true;
}

std::array<std::uint8_t, 32> sha256(std::string_view datos) {
  std::array<std::uint8_t, 32> r{};
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), r.data(), &largo, EVP_sha256(), nullptr);
  return r;
}

namespace {

// Cada dirección de cada interfaz activa, con si la interfaz es la de bucle local.
template <class F>
void recorrerDirecciones(F f) {
  struct ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) != 0) return;
  // ifa_addr can be null for an interface without an address. The list is freed right after the
  // loop, so f has to copy what it wants to keep.
  for (auto* i = lista; i; i = i->ifa_next)
    if (i->ifa_addr && (i->ifa_flags & IFF_UP)) f(*i->ifa_addr, (i->ifa_flags & IFF_LOOPBACK) != 0);
  ::freeifaddrs(lista);
}

}  // namespace

std::vector<DireccionCruda> direccionesCrudas() {
  std::vector<DireccionCruda> r;
  recorrerDirecciones([&](const sockaddr& sa, bool bucle) {
    DireccionCruda d;
    d.interfazBucle = bucle;
    if (sa.sa_family == AF_INET) {
      // The bytes stay in network order, so bytes[0] is the first number of the address, as
      // ipsLocales expects. Families other than IPv4 and IPv6 are left out.
      std::memcpy(d.bytes.data(), &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, 4);
      d.largo = 4;
    } else if (sa.sa_family == AF_INET6) {
      std::memcpy(d.bytes.data(), &reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr, 16);
      d.largo = 16;
    } else {
      return;
    }
    r.push_back(d);
  });
  return r;
}

std::string nombreEquipo() {
  char buf[256] = {};
  // One byte less than the buffer, because a name that is cut may come without its final zero.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string n = buf;
  // "pc.casa.lan" gives "pc". Without a dot, find returns npos and the whole name stays.
  return n.substr(0, n.find('.'));
}

std::size_t subirLimiteDescriptores() {
  struct rlimit l;
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return 1024;
  if (l.rlim_cur < l.rlim_max) {
    struct rlimit nuevo = l;
    nuevo.rlim_cur = l.rlim_max;
    // A process may raise its soft limit up to the hard one without privileges. l changes only if
    // the call succeeds, so the value returned is the one in force.
    if (::setrlimit(RLIMIT_NOFILE, &nuevo) == 0) l = nuevo;
  }
  // No limit is reported as 1048576, a number callers can calculate with.
  return l.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<std::size_t>(l.rlim_cur);
}

void devolverMemoria() { ::malloc_trim(0); }

void prepararMontones(std::size_t hilosES) { ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<std::size_t>(1, hilosES))); }

void prepararSocketEscucha(std::intptr_t socketNativo) {
  // En Linux SO_REUSEADDR no deja a dos programas escuchar en el mismo puerto;
  // solo evita esperar tras un cierre reciente.
  int uno = 1;
  ::setsockopt(static_cast<int>(socketNativo), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
}

std::string fechaHoraLocal() {
  std::time_t t = std::time(nullptr);
  struct tm local;
  if (!::localtime_r(&t, &local)) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
  return buf;
}

std::string variableEntorno(const std::string& nombre) {
  const char* v = std::getenv(nombre.c_str());
  return v ? v : "";
}

}  // namespace zv
