// sistema.h en Windows: consola, rutas, archivos, azar, resumen y direcciones con Win32.
#include "sistema/win32.h"

#include <ws2tcpip.h>
#include <bcrypt.h>
#include <iphlpapi.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "sistema/sistema.h"

namespace zv {

// Converts in two passes: the first call only measures, the second fills. The length is passed
// explicitly, so s needs no final zero and none is counted. Empty input returns early because the
// API treats length 0 as an error.
std::wstring aUtf16(std::string_view s) {
  if (s.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n);
  return r;
}

// The reverse of aUtf16, with the same two passes. The last two arguments must be null for UTF-8.
std::string deUtf16(std::wstring_view s) {
  if (s.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string r(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::string textoErrorWin(DWORD codigo) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system reserves the text and stores its address in buf, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, as there are no
  // arguments to fill them.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // Without a system text the number still reaches the user, as in "error 12345".
  std::wstring w = n && buf ? std::wstring(buf, n)
                 : codigo == WSAEADDRINUSE ? L"la dirección ya está en uso (error " + std::to_wstring(codigo) + L")"
                                           : L"error " + std::to_wstring(codigo);
  // System messages end in a line break, which is trimmed next so that the text fits inside a
  // longer message.
  if (buf) ::LocalFree(buf);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ')) w.pop_back();
  return deUtf16(w);
}

// CreateFileW signals failure with INVALID_HANDLE_VALUE instead of null. Turning it into null lets
// callers test the result with a plain !h.
Handle poseer(HANDLE h) { return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h); }



std::string textoErrorSistema(int codigo) { return textoErrorWin(static_cast<DWORD>(codigo)); }

void prepararConsola() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

std::string rutaEjecutable() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A path that does not fit returns the full buffer size, so only a smaller n proves it is
    // complete. The buffer doubles from 260 and the last attempt uses 33280, the first size above
    // 32768.
    if (n < buf.size()) {
      buf.resize(n);
      return deUtf16(buf);
    }
    if (buf.size() > 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string carpetaActual() {
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buf(n, L'\0');
  DWORD m = ::GetCurrentDirectoryW(n, buf.data());
  // The measuring call counts the final zero and this one does not, so success means m < n. A
  // larger m means the current folder changed to a longer one between both calls.
  if (m == 0 || m >= n) return {};
  buf.resize(m);
  return deUtf16(buf);
}

std::string carpetaDe(std::string_view ruta) {
  auto p = ruta.find_last_of("\\/");
  if (p == std::string_view::npos) return ".";
  // "C:\zv.ini" gives "C:\" with its bar, because "C:" alone means the current folder of that
  // drive. "C:\zv\a.ini" gives "C:\zv".
  if (p == 2 && ruta.size() > 1 && ruta[1] == ':') return std::string(ruta.substr(0, 3));
  return std::string(ruta.substr(0, p));
}

std::string unirRuta(std::string_view carpeta, std::string_view nombre) {
  if (carpeta.empty()) return std::string(nombre);
  std::string r(carpeta);
  if (r.back() != '\\' && r.back() != '/') r += '\\';
  r += nombre;
  return r;
}

Lectura leerArchivo(const std::string& ruta, std::string& contenido, std::string& error) {
  contenido.clear();
  // Sharing everything lets other programs keep the file open for writing, or rename or delete it,
  // while it is read.
  Handle h = poseer(::CreateFileW(aUtf16(ruta).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    DWORD e = ::GetLastError();
    error = "open " + ruta + ": " + textoErrorWin(e);
    // A missing folder counts as a missing file too, as ENOENT does on Linux.
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? Lectura::noExiste : Lectura::error;
  }
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) {
      error = "read " + ruta + ": " + textoErrorWin(::GetLastError());
      contenido.clear();
      return Lectura::error;
    }
    if (n == 0) break;
    contenido.append(buf, n);
  }
  return Lectura::ok;
}

bool existeArchivo(const std::string& ruta) {
  return ::GetFileAttributesW(aUtf16(ruta).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error escribirArchivoAtomico(const std::string& ruta, std::string_view datos, unsigned /*permisos*/) {
  static std::atomic<unsigned> contador{0};
  // The counter separates saves from several threads and the process number separates programs.
  // The first save of process 4321 writes "zv.conf.tmp-4321-1", and pidDeTemporal later reads 4321
  // from it.
  std::string temporal = ruta + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++contador);
  std::wstring wtemp = aUtf16(temporal), wruta = aUtf16(ruta);
  {
    // Opened without sharing, so h must be closed before the file can be moved or deleted. The
    // inner block does it on success and h.reset() on the error paths.
    Handle h = poseer(::CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return "open " + ruta + ": " + textoErrorWin(::GetLastError());
    const char* p = datos.data();
    std::size_t queda = datos.size();
    while (queda > 0) {
      // WriteFile counts in 32 bits, so each call gets at most 1 GiB: 2.5 GiB go in three calls
      // when each one writes all it is given.
      DWORD trozo = static_cast<DWORD>(queda > (1u << 30) ? (1u << 30) : queda), n = 0;
      if (!::WriteFile(h.get(), p, trozo, &n, nullptr)) {
        // Read before closing and deleting, which can replace the last error.
        DWORD e = ::GetLastError();
        h.reset();
        ::DeleteFileW(wtemp.c_str());
        return "write " + ruta + ": " + textoErrorWin(e);
      }
      p += n;
      queda -= n;
    }
    // Flushed before the move, so the final name never receives data that is still only in memory.
    if (!::FlushFileBuffers(h.get())) {
      DWORD e = ::GetLastError();
      h.reset();
      ::DeleteFileW(wtemp.c_str());
      return "sync " + ruta + ": " + textoErrorWin(e);
    }
  }
  // Otro programa (un antivirus, un editor) puede tener el archivo abierto un momento.
  DWORD e = 0;
  // Waits 50 ms after each refused attempt, so a file that stays locked holds the calling thread
  // for about a second.
  for (int intento = 0; intento < 20; ++intento) {
    if (::MoveFileExW(wtemp.c_str(), wruta.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::nullopt;
    e = ::GetLastError();
    // Only these three errors can pass by waiting. With others, such as a full disk, it gives up
    // at once.
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_LOCK_VIOLATION) break;
    ::Sleep(50);
  }
  ::DeleteFileW(wtemp.c_str());
  return "rename " + ruta + ": " + textoErrorWin(e);
}

namespace {

// Un proceso que no se deja abrir por falta de permiso también cuenta como vivo.
bool procesoVivo(DWORD pid) {
  // OpenProcess fails with null, so it does not need poseer.
  Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD codigo = 0;
  // A finished process can still be opened while someone holds a handle to it, so opening it is
  // not enough and its exit code is checked.
  return ::GetExitCodeProcess(h.get(), &codigo) && codigo == STILL_ACTIVE;
}

}  // namespace

std::size_t borrarTemporalesHuerfanos(const std::string& ruta) {
  std::string carpeta = carpetaDe(ruta);
  auto barra = ruta.find_last_of("\\/");
  std::string prefijo = (barra == std::string::npos ? ruta : ruta.substr(barra + 1)) + ".tmp-";
  WIN32_FIND_DATAW datos;
  HANDLE b = ::FindFirstFileW(aUtf16(unirRuta(carpeta, prefijo + "*")).c_str(), &datos);
  if (b == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::string> huerfanos;
  do {
    std::string n = deUtf16(datos.cFileName);
    // The system search ignores case and also looks at short names, so the exact prefix is
    // compared again. This also ensures that the substr below starts within the name.
    if (n.compare(0, prefijo.size(), prefijo) != 0 || (datos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Otro proceso vivo puede estar guardando; el nuestro aún no escribió nada.
    auto pid = static_cast<DWORD>(pidDeTemporal(std::string_view(n).substr(prefijo.size())));
    // A name whose process number cannot be read gives 0 and counts as an orphan.
    if (pid != 0 && pid != ::GetCurrentProcessId() && procesoVivo(pid)) continue;
    huerfanos.push_back(std::move(n));
  } while (::FindNextFileW(b, &datos));
  ::FindClose(b);
  std::size_t borrados = 0;
  for (const auto& n : huerfanos)
    if (::DeleteFileW(aUtf16(unirRuta(carpeta, n)).c_str())) ++borrados;
  return borrados;
}

bool bytesAleatorios(std::uint8_t* destino, std::size_t n) {
  // With this flag the algorithm handle must be null, so there is no provider to open or close.
  return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, destino, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::array<std::uint8_t, 32> sha256(std::string_view datos) {
  std::array<std::uint8_t, 32> r{};
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return r;
  std::unique_ptr<void, void (*)(void*)> algo(alg, [](void* a) { ::BCryptCloseAlgorithmProvider(a, 0); });
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0))) return r;
  // Declared after algo so that it is destroyed first: the hash has to go before the provider it
  // came from.
  std::unique_ptr<void, void (*)(void*)> resumen(hash, [](void* h) { ::BCryptDestroyHash(h); });
  ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(datos.data())), static_cast<ULONG>(datos.size()), 0);
  ::BCryptFinishHash(hash, r.data(), static_cast<ULONG>(r.size()), 0);
  return r;
}

std::unique_ptr<std::uint8_t[]> leerAdaptadores() {
  ULONG largo = 16 * 1024;
  std::unique_ptr<std::uint8_t[]> buf;
  ULONG res = ERROR_BUFFER_OVERFLOW;
  for (int intento = 0; intento < 4 && res == ERROR_BUFFER_OVERFLOW; ++intento) {
    buf.reset(new std::uint8_t[largo]);
    res = ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                 nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()), &largo);
  }
  if (res != NO_ERROR) buf.reset();
  return buf;
}

namespace {

// Cada dirección de cada adaptador activo, con si el adaptador es el de bucle local.
template <class F>
void recorrerDirecciones(F f) {
  auto buf = leerAdaptadores();
  if (!buf) return;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next)
      if (u->Address.lpSockaddr) f(*u->Address.lpSockaddr, a->IfType == IF_TYPE_SOFTWARE_LOOPBACK);
  }
}

}  // namespace

std::vector<DireccionCruda> direccionesCrudas() {
  std::vector<DireccionCruda> r;
  recorrerDirecciones([&](const sockaddr& sa, bool bucle) {
    DireccionCruda d;
    d.interfazBucle = bucle;
    if (sa.sa_family == AF_INET) {
      // Copied in network order as on Linux, so the common code can read bytes[0] as the first
      // number on both systems.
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
  wchar_t buf[256];
  // Goes in as the capacity of buf and comes back as the length without the final zero.
  DWORD n = 256;
  if (!::GetComputerNameExW(ComputerNameDnsHostname, buf, &n)) return {};
  return deUtf16(std::wstring_view(buf, n));
}

std::string fechaHoraLocal() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  char buf[32];
  // Day before month and always two digits, the same text that strftime produces on Linux: 19
  // characters, well within buf.
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

// Los sockets de Windows no tienen un tope por proceso tan bajo como los descriptores de POSIX.
std::size_t subirLimiteDescriptores() { return 1u << 16; }

void devolverMemoria() {
  ::_heapmin();
  HANDLE montones[64];
  DWORD n = ::GetProcessHeaps(64, montones);
  for (DWORD i = 0; i < n && i < 64; ++i) ::HeapCompact(montones[i], 0);
}

// El montón de Windows no crea uno por hilo: nada que limitar.
void prepararMontones(std::size_t) {}

void prepararSocketEscucha(std::intptr_t socketNativo) {
  // Sin esto Windows dejaría a una segunda copia enlazar el mismo puerto.
  BOOL uno = TRUE;
  ::setsockopt(static_cast<SOCKET>(socketNativo), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&uno),
               sizeof uno);
}

std::string variableEntorno(const std::string& nombre) {
  std::wstring w = aUtf16(nombre);
  DWORD n = ::GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  DWORD m = ::GetEnvironmentVariableW(w.c_str(), v.data(), n);
  // A variable that exists but is empty gives n = 1 and then m = 0, so it returns empty just like
  // a missing one. m >= n means the value grew between both calls.
  if (m == 0 || m >= n) return {};
  v.resize(m);
  return deUtf16(v);
}

}  // namespace zv
