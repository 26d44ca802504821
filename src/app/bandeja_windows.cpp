// bandeja.h en Windows: el icono del área de notificación, con su menú y sus notificaciones, desde un hilo
// con una ventana oculta.
#include "sistema/win32.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

#include "app/bandeja.h"

namespace zv {

namespace {

constexpr const wchar_t* kClase = L"ZunelViziBandeja";
constexpr UINT kIdIcono = 1;
constexpr UINT kMsgIcono = WM_APP + 1;    // lo que el área de notificación cuenta del icono
constexpr UINT kMsgCambios = WM_APP + 2;  // hay un consejo o avisos nuevos
// Las órdenes del menú, que también llegan como WM_COMMAND de fuera.
constexpr UINT kAbrir = 1, kMostrar = 2, kSalir = 3;
constexpr UINT_PTR kReintento = 1;

struct SueltaIcono {
  void operator()(HICON i) const { ::DestroyIcon(i); }
};
using Icono = std::unique_ptr<std::remove_pointer_t<HICON>, SueltaIcono>;
struct SueltaMenu {
  void operator()(HMENU m) const { ::DestroyMenu(m); }
};
using Menu = std::unique_ptr<std::remove_pointer_t<HMENU>, SueltaMenu>;

// Cortado a lo que cabe, sin dejar media letra UTF-16 al final.
template <std::size_t N>
void copiar(wchar_t (&destino)[N], const std::wstring& s) {
  std::size_t n = std::min(s.size(), N - 1);
  if (n < s.size() && n > 0 && IS_HIGH_SURROGATE(s[n - 1])) --n;
  std::wmemcpy(destino, s.data(), n);
  destino[n] = L'\0';
}

}  // namespace

bool hayBandeja() { return true; }

struct Bandeja::Impl {
  struct Aviso {
    std::wstring titulo, texto;
    bool grave;
  };

  AccionesBandeja acciones;
  std::mutex mu;
  std::condition_variable cambio;
  std::wstring consejo;       // bajo mu
  std::deque<Aviso> avisos;   // bajo mu: esperan a que el icono esté
  bool avisoAbierto = false;  // bajo mu: uno mostrado que aún no se cerró
  bool puesto = false;        // bajo mu
  bool intentado = false;     // bajo mu: ya se probó a ponerlo una vez
  bool lista = false;         // bajo mu: la ventana ya existe (o no pudo crearse)
  bool terminado = false;     // bajo mu: el hilo ya no toca nada
  HWND ventana = nullptr;     // fija desde que `lista`
  UINT msgBarra = 0;          // "TaskbarCreated": Explorer volvió y perdió los iconos
  Icono icono;
  std::thread hilo;

  NOTIFYICONDATAW datos(UINT flags) const {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = ventana;
    d.uID = kIdIcono;
    d.uFlags = flags;
    return d;
  }

  void poner() {
    auto d = datos(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    d.uCallbackMessage = kMsgIcono;
    d.hIcon = icono.get();
    {
      std::lock_guard lock(mu);
      copiar(d.szTip, consejo);
    }
    bool bien = ::Shell_NotifyIconW(NIM_ADD, &d) || ::Shell_NotifyIconW(NIM_MODIFY, &d);
    if (bien) {
      d.uVersion = NOTIFYICON_VERSION_4;
      ::Shell_NotifyIconW(NIM_SETVERSION, &d);
      ::KillTimer(ventana, kReintento);
    } else {
      // Al iniciar sesión la barra de tareas puede no estar aún.
      ::SetTimer(ventana, kReintento, 2000, nullptr);
    }
    {
      std::lock_guard lock(mu);
      puesto = bien;
      intentado = true;
    }
    cambio.notify_all();
    if (bien) alCambiar();
  }

  void quitar() {
    auto d = datos(0);
    ::Shell_NotifyIconW(NIM_DELETE, &d);
    {
      std::lock_guard lock(mu);
      puesto = false;
      avisoAbierto = false;
    }
    cambio.notify_all();
  }

  void alCambiar() {
    auto d = datos(NIF_TIP | NIF_SHOWTIP);
    std::deque<Aviso> pendientes;
    {
      std::lock_guard lock(mu);
      if (!puesto) return;
      copiar(d.szTip, consejo);
      pendientes.swap(avisos);
    }
    ::Shell_NotifyIconW(NIM_MODIFY, &d);
    for (const auto& a : pendientes) {
      auto n = datos(NIF_INFO);
      copiar(n.szInfoTitle, a.titulo);
      copiar(n.szInfo, a.texto);
      n.dwInfoFlags = a.grave ? NIIF_ERROR : NIIF_INFO;
      if (::Shell_NotifyIconW(NIM_MODIFY, &n)) {
        std::lock_guard lock(mu);
        avisoAbierto = true;
      }
    }
    cambio.notify_all();
  }

  void menu(int x, int y) {
    Menu m(::CreatePopupMenu());
    if (!m) return;
    ::AppendMenuW(m.get(), MF_STRING, kAbrir, L"&Abrir la configuración");
    ::AppendMenuW(m.get(), MF_STRING, kMostrar, L"&Mostrar la ventana");
    ::AppendMenuW(m.get(), MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(m.get(), MF_STRING, kSalir, L"&Salir");
    ::SetMenuDefaultItem(m.get(), kAbrir, FALSE);
    // Sin esto el menú no se cierra al pulsar fuera de él.
    ::SetForegroundWindow(ventana);
    UINT lado = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    ::TrackPopupMenuEx(m.get(), lado | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, x, y, ventana, nullptr);
    ::PostMessageW(ventana, WM_NULL, 0, 0);
  }

  void orden(UINT id) {
    const std::function<void()>* f = id == kAbrir     ? &acciones.abrirConfiguracion
                                     : id == kMostrar ? &acciones.mostrarVentana
                                     : id == kSalir   ? &acciones.salir
                                                      : nullptr;
    if (f && *f) (*f)();
  }

  void alIcono(WPARAM wp, LPARAM lp) {
    switch (LOWORD(lp)) {
      case WM_LBUTTONDBLCLK:
      case NIN_KEYSELECT:  // Intro sobre el icono, desde el teclado
        orden(kAbrir);
        break;
      case WM_CONTEXTMENU:
        menu(GET_X_LPARAM(wp), GET_Y_LPARAM(wp));
        break;
      case NIN_BALLOONHIDE:
      case NIN_BALLOONTIMEOUT:
      case NIN_BALLOONUSERCLICK: {
        std::lock_guard lock(mu);
        avisoAbierto = false;
      }
        cambio.notify_all();
        break;
      default:
        break;
    }
  }

  static LRESULT CALLBACK procedimiento(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      ::SetWindowLongPtrW(w, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* b = reinterpret_cast<Impl*>(::GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!b) return ::DefWindowProcW(w, m, wp, lp);
    if (m == b->msgBarra && m != 0) {
      b->poner();
      return 0;
    }
    switch (m) {
      case kMsgIcono:
        b->alIcono(wp, lp);
        return 0;
      case kMsgCambios:
        b->alCambiar();
        return 0;
      case WM_COMMAND:
        b->orden(LOWORD(wp));
        return 0;
      case WM_TIMER:
        if (wp == kReintento) b->poner();
        return 0;
      case WM_CLOSE:
        b->quitar();
        ::DestroyWindow(w);
        return 0;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
      default:
        return ::DefWindowProcW(w, m, wp, lp);
    }
  }

  void correr() {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedimiento;
    c.hInstance = inst;
    c.lpszClassName = kClase;
    ::RegisterClassExW(&c);  // ya registrada por otra Bandeja de este proceso: sirve igual
    msgBarra = ::RegisterWindowMessageW(L"TaskbarCreated");
    icono.reset(static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    // Una ventana de verdad, nunca mostrada: las de solo mensajes no reciben "TaskbarCreated".
    HWND w = ::CreateWindowExW(0, kClase, L"ZUNEL Vizi", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, inst, this);
    {
      std::lock_guard lock(mu);
      ventana = w;
      lista = true;
      intentado = !w;
    }
    cambio.notify_all();
    if (w) {
      poner();
      MSG msg;
      while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    icono.reset();
    std::lock_guard lock(mu);
    terminado = true;
    cambio.notify_all();
  }
};

Bandeja::Bandeja(std::string consejo, AccionesBandeja acciones) : impl_(std::make_unique<Impl>()) {
  impl_->consejo = aUtf16(consejo);
  impl_->acciones = std::move(acciones);
  try {
    impl_->hilo = std::thread([i = impl_.get()] { i->correr(); });
  } catch (...) {
    return;  // sin hilo no hay icono; el servidor atiende igual
  }
  std::unique_lock lock(impl_->mu);
  impl_->cambio.wait(lock, [this] { return impl_->lista; });
}

Bandeja::~Bandeja() {
  if (!impl_->hilo.joinable()) return;
  if (impl_->ventana) ::PostMessageW(impl_->ventana, WM_CLOSE, 0, 0);
  std::unique_lock lock(impl_->mu);
  // Quitar el icono espera a Explorer; si Explorer no contesta, el programa sale igual.
  if (impl_->cambio.wait_for(lock, std::chrono::seconds(5), [this] { return impl_->terminado; })) {
    lock.unlock();
    impl_->hilo.join();
    return;
  }
  lock.unlock();
  impl_->hilo.detach();
  (void)impl_.release();  // el hilo aún lo usa; el proceso está saliendo
}

void Bandeja::ponerConsejo(std::string consejo) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->consejo = aUtf16(consejo);
  }
  if (impl_->ventana) ::PostMessageW(impl_->ventana, kMsgCambios, 0, 0);
}

void Bandeja::avisar(std::string titulo, std::string texto, bool grave) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->avisos.push_back({aUtf16(titulo), aUtf16(texto), grave});
  }
  if (impl_->ventana) ::PostMessageW(impl_->ventana, kMsgCambios, 0, 0);
}

void Bandeja::esperarAviso(std::chrono::milliseconds tope) {
  std::unique_lock lock(impl_->mu);
  impl_->cambio.wait_for(lock, tope, [this] {
    // Sin área de notificación no hay aviso que esperar.
    return impl_->intentado && (!impl_->puesto || (impl_->avisos.empty() && !impl_->avisoAbierto));
  });
}

void Bandeja::quitarIcono() {
  if (!impl_->ventana) return;
  auto d = impl_->datos(0);
  ::Shell_NotifyIconW(NIM_DELETE, &d);
}

void avisarFalloSinVentana(const std::string& titulo, const std::string& texto) {
  Bandeja b(titulo, {});
  b.avisar(titulo, texto, true);
  b.esperarAviso(std::chrono::seconds(10));
}

}  // namespace zv
