// consola.h en Windows: la consola de quien arrancó el programa o una propia, escrita en UTF-16;
// UTF-8 cuando la salida va a un archivo o una tubería.
#include "sistema/win32.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

#include "sistema/consola.h"
#include "sistema/sistema.h"

namespace zv {

namespace {

// Lo que se escribe en std::cout, hacia una consola o hacia un archivo o una tubería.
class BufferSalida : public std::streambuf {
 public:
  void usar(HANDLE h) {
    volcar(true);
    h_ = h;
    DWORD modo = 0;
    consola_ = h && ::GetConsoleMode(h, &modo);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pendiente_ += traits_type::to_char_type(c);
    if (c == '\n') volcar(false);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pendiente_.append(s, static_cast<std::size_t>(n));
    if (std::memchr(s, '\n', static_cast<std::size_t>(n))) volcar(false);
    return n;
  }
  int sync() override {
    volcar(true);
    return 0;
  }

 private:
  // Salvo al vaciar, solo líneas enteras: una letra de varios bytes no se parte entre dos escrituras.
  void volcar(bool todo) {
    std::size_t n = todo ? pendiente_.size() : pendiente_.rfind('\n') + 1;
    if (n == 0 || n > pendiente_.size()) return;
    std::string trozo = pendiente_.substr(0, n);
    pendiente_.erase(0, n);
    if (!h_) return;
    if (consola_) {
      escribirEntero(aUtf16(trozo), [this](const wchar_t* p, DWORD largo, DWORD* e) {
        return ::WriteConsoleW(h_, p, largo, e, nullptr);
      });
      return;
    }
    // Como la escribía antes el modo texto de la biblioteca de C.
    std::string crlf;
    for (char c : trozo) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    escribirEntero(crlf, [this](const char* p, DWORD largo, DWORD* e) { return ::WriteFile(h_, p, largo, e, nullptr); });
  }

  // Repite la escritura hasta que sale entera o falla.
  template <class C, class F>
  static void escribirEntero(const std::basic_string<C>& s, F escribir) {
    for (std::size_t hecho = 0; hecho < s.size();) {
      DWORD escritos = 0;
      if (!escribir(s.data() + hecho, static_cast<DWORD>(s.size() - hecho), &escritos) || escritos == 0) return;
      hecho += escritos;
    }
  }

  HANDLE h_ = nullptr;
  bool consola_ = false;
  std::string pendiente_;
};

BOOL WINAPI alEventoConsola(DWORD);

struct Estado {
  std::mutex mu;
  BufferSalida buffer;
  Handle salida, entrada;  // CONOUT$ y CONIN$ de una consola tomada o abierta
  std::streambuf* original = nullptr;
  bool manejador = false;  // el de cerrar la ventana, puesto una vez
  std::mutex muCerrar;
  std::function<void()> alCerrar;

  ~Estado() {
    if (!original) return;
    std::cout.flush();
    std::cout.rdbuf(original);
  }

  void instalar() {
    if (!original) original = std::cout.rdbuf(&buffer);
  }

  // Tras tomar o abrir una consola: sus handles pasan a ser la entrada y la salida del proceso.
  void conectar() {
    Handle s = poseer(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    Handle e = poseer(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    ::SetStdHandle(STD_OUTPUT_HANDLE, s.get());
    ::SetStdHandle(STD_ERROR_HANDLE, s.get());
    ::SetStdHandle(STD_INPUT_HANDLE, e.get());
    buffer.usar(s.get());
    salida = std::move(s);
    entrada = std::move(e);
    prepararConsola();
    instalar();
  }

  // Antes de tener consola: si la cierran en cuanto aparece, el evento ya tiene quien lo atienda.
  void ponerManejador() {
    if (!manejador) manejador = ::SetConsoleCtrlHandler(alEventoConsola, TRUE);
  }
};

Estado& estado() {
  static Estado e;
  return e;
}

bool handleValido(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

// Cerrar la ventana (o Ctrl+C) acaba el programa, como siempre. Sin pasar por
// ExitProcess: sus destructores escribirían en una consola que se está cerrando
// y pueden quedarse esperándola. Un guardado cortado no rompe config.json.
BOOL WINAPI alEventoConsola(DWORD) {
  // El aviso del sistema y el vigilante pueden llegar a la vez; dos TerminateProcess
  // simultáneos dejan a Wine con el proceso a medio acabar.
  static std::atomic<bool> cerrando{false};
  if (cerrando.exchange(true)) {
    ::Sleep(INFINITE);
    return TRUE;
  }
  std::function<void()> f;
  {
    std::lock_guard lock(estado().muCerrar);
    f = estado().alCerrar;
  }
  if (f) f();
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// Wine no siempre avisa al cerrarse la ventana, ni la tiene lista en cuanto
// vuelve AllocConsole (si la cierran enseguida, ni llega a verse); Windows sí
// avisa, y entonces esto no llega a hacer nada.
void vigilarVentana() {
  try {
    std::thread([] {
      HWND w = nullptr;
      for (int i = 0; i < 50 && !(w = ::GetConsoleWindow()); ++i) ::Sleep(100);
      while (w && ::IsWindow(w)) ::Sleep(500);
      alEventoConsola(CTRL_CLOSE_EVENT);
    }).detach();
  } catch (...) {
    // Sin hilo queda el aviso del sistema.
  }
}

}  // namespace

void abrirConsola() {
  Estado& e = estado();
  std::lock_guard lock(e.mu);
  HANDLE fuera = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD modo = 0;
  // Redirigida (o ya una consola del proceso): se usa tal cual.
  if (handleValido(fuera) && (::GetConsoleMode(fuera, &modo) || ::GetFileType(fuera) != FILE_TYPE_UNKNOWN)) {
    e.buffer.usar(fuera);
    e.instalar();
    return;
  }
  e.ponerManejador();
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) ::AllocConsole();
  e.conectar();
}

bool abrirVentanaConsola() {
  Estado& e = estado();
  std::lock_guard lock(e.mu);
  if (HWND w = ::GetConsoleWindow()) {
    ::ShowWindow(w, SW_RESTORE);
    ::SetForegroundWindow(w);
    return true;
  }
  e.ponerManejador();
  if (!::AllocConsole()) return false;
  e.conectar();
  vigilarVentana();
  return true;
}

void esperarEnter() {
  HANDLE dentro = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!handleValido(dentro)) return;
  DWORD modo = 0;
  if (::GetConsoleMode(dentro, &modo)) {
    wchar_t c[64];
    DWORD n = 0;
    while (::ReadConsoleW(dentro, c, 64, &n, nullptr) && n > 0)
      if (std::wmemchr(c, L'\n', n) || std::wmemchr(c, L'\r', n)) return;
    return;
  }
  char c = 0;
  DWORD n = 0;
  while (::ReadFile(dentro, &c, 1, &n, nullptr) && n == 1)
    if (c == '\n') return;
}

void alCerrarConsola(std::function<void()> f) {
  Estado& e = estado();
  std::lock_guard lock(e.muCerrar);
  e.alCerrar = std::move(f);
}

}  // namespace zv
