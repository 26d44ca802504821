// plataforma.h en Windows: procesos, ventana oculta, teclas, volumen con Core Audio y lecturas con Win32.
#include "sistema/win32.h"
#include <objbase.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/plataforma.h"
#include "sistema/sistema.h"

namespace zv {

// --- Control del PC ---

namespace {

constexpr EstiloRuta kEstilo = EstiloRuta::windows;
constexpr UINT kEsperaMensajeMs = 1000;  // una ventana colgada no retiene la petición
constexpr const wchar_t* kClaseOculta = L"ZunelViziVentanaOculta";

// Una DLL del sistema, cargada la primera vez que se pide un procedimiento suyo.
class Biblioteca {
 public:
  explicit Biblioteca(const wchar_t* nombre) : nombre_(nombre) {}
  HMODULE modulo() {
    std::call_once(una_, [this] {
      h_ = ::LoadLibraryExW(nombre_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (!h_) error_ = ::GetLastError();
    });
    return h_;
  }
  DWORD error() const { return error_; }
  std::string nombre() const { return deUtf16(nombre_); }

 private:
  const wchar_t* nombre_;
  std::once_flag una_;
  HMODULE h_ = nullptr;
  DWORD error_ = 0;
};

// Un procedimiento buscado por nombre al primer uso; si falta, un error claro.
template <class F>
class Procedimiento {
 public:
  Procedimiento(Biblioteca& dll, const char* nombre) : dll_(dll), nombre_(nombre) {}
  F* get() {
    std::call_once(una_, [this] {
      HMODULE h = dll_.modulo();
      if (!h) {
        error_ = "No se pudo cargar " + dll_.nombre() + ": " + textoErrorWin(dll_.error());
        return;
      }
      FARPROC p = ::GetProcAddress(h, nombre_);
      if (!p) {
        error_ = "Falta " + std::string(nombre_) + " en " + dll_.nombre() + ": " + textoErrorWin(::GetLastError());
        return;
      }
      p_ = reinterpret_cast<F*>(reinterpret_cast<void*>(p));
    });
    return p_;
  }
  std::string error() {
    get();
    return error_;
  }

 private:
  Biblioteca& dll_;
  const char* nombre_;
  std::once_flag una_;
  F* p_ = nullptr;
  std::string error_;
};

Biblioteca kernel32(L"kernel32.dll");
Procedimiento<decltype(::GlobalMemoryStatusEx)> procMemoryStatusEx(kernel32, "GlobalMemoryStatusEx");
Procedimiento<decltype(::GetDiskFreeSpaceExW)> procDiskFreeSpaceExW(kernel32, "GetDiskFreeSpaceExW");
Procedimiento<decltype(::GetSystemTimes)> procGetSystemTimes(kernel32, "GetSystemTimes");
Procedimiento<decltype(::GetTickCount64)> procGetTickCount64(kernel32, "GetTickCount64");

Biblioteca user32(L"user32.dll");
Procedimiento<decltype(::keybd_event)> procKeybdEvent(user32, "keybd_event");
// Todo envío tiene espera acotada: SendMessageTimeoutW en lugar de SendMessageW.
Procedimiento<decltype(::SendMessageTimeoutW)> procSendMessageTimeoutW(user32, "SendMessageTimeoutW");
Procedimiento<decltype(::RegisterClassExW)> procRegisterClassExW(user32, "RegisterClassExW");
Procedimiento<decltype(::CreateWindowExW)> procCreateWindowExW(user32, "CreateWindowExW");
Procedimiento<decltype(::DefWindowProcW)> procDefWindowProcW(user32, "DefWindowProcW");
Procedimiento<decltype(::GetForegroundWindow)> procGetForegroundWindow(user32, "GetForegroundWindow");
Procedimiento<decltype(::GetMessageW)> procGetMessageW(user32, "GetMessageW");
Procedimiento<decltype(::DispatchMessageW)> procDispatchMessageW(user32, "DispatchMessageW");

// COM solo para el volumen: ole32 se carga la primera vez que hace falta.
Biblioteca ole32(L"ole32.dll");
Procedimiento<decltype(::CoInitializeEx)> procCoInitializeEx(ole32, "CoInitializeEx");
Procedimiento<decltype(::CoUninitialize)> procCoUninitialize(ole32, "CoUninitialize");
Procedimiento<decltype(::CoCreateInstance)> procCoCreateInstance(ole32, "CoCreateInstance");

std::uint64_t valor(const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// --- Procesos ---

TipoRuta tipoRuta(const std::string& ruta) {
  std::wstring w = aUtf16(ruta);
  DWORD a = ::GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return TipoRuta::nada;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Un enlace cuenta por lo que hay al otro lado.
    Handle h = poseer(::CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!h || !::GetFileInformationByHandle(h.get(), &info)) return TipoRuta::nada;
    a = info.dwFileAttributes;
  }
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? TipoRuta::carpeta : TipoRuta::archivo;
}

struct CierraBusqueda {
  void operator()(HANDLE h) const { ::FindClose(h); }
};

std::optional<std::vector<std::string>> subcarpetas(const std::string& ruta) {
  WIN32_FIND_DATAW d;
  HANDLE h = ::FindFirstFileExW(aUtf16(ruta + "\\*").c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::unique_ptr<void, CierraBusqueda> busqueda(h);
  std::vector<std::string> r;
  do {
    std::wstring n = d.cFileName;
    if (n == L"." || n == L"..") continue;
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      r.push_back(deUtf16(n));
  } while (::FindNextFileW(h, &d));
  return r;
}

// Un nombre suelto se busca en las carpetas del PATH, con las extensiones de PATHEXT si no trae.
std::optional<std::string> buscarEnPath(const std::string& nombre) {
  std::vector<std::string> candidatos;
  auto punto = nombre.find_last_of('.');
  if (punto != std::string::npos) candidatos.push_back(nombre);
  std::string extensiones = variableEntorno("PATHEXT");
  if (extensiones.empty()) extensiones = ".COM;.EXE;.BAT;.CMD";
  auto trozos = [](const std::string& texto) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i <= texto.size()) {
      std::size_t fin = texto.find(';', i);
      if (fin == std::string::npos) fin = texto.size();
      std::string t = texto.substr(i, fin - i);
      t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
      if (!t.empty()) r.push_back(t);
      i = fin + 1;
    }
    return r;
  };
  if (punto == std::string::npos)
    for (const auto& e : trozos(extensiones)) candidatos.push_back(nombre + e);
  for (const auto& carpeta : trozos(variableEntorno("PATH")))
    for (const auto& c : candidatos) {
      std::string p = unirRutas({carpeta, c}, kEstilo);
      if (tipoRuta(p) == TipoRuta::archivo) return p;
    }
  return std::nullopt;
}

struct BorraAtributos {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST l) const { ::DeleteProcThreadAttributeList(l); }
};

std::optional<FalloArranque> iniciarProcesoReal(const Arranque& a) {
  auto fallo = [](const std::string& programa, DWORD e) {
    bool falta = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    return FalloArranque{programa + ": " + textoErrorWin(e), falta};
  };
  std::string programa = a.programa;
  if (!tieneCarpeta(programa, kEstilo)) {
    auto encontrado = buscarEnPath(programa);
    if (!encontrado) return fallo(programa, ERROR_FILE_NOT_FOUND);
    programa = *encontrado;
  }
  std::vector<std::string> argv{programa};
  argv.insert(argv.end(), a.args.begin(), a.args.end());
  std::wstring linea = aUtf16(lineaOrdenesWindows(argv)), app = aUtf16(programa), carpeta = aUtf16(a.carpeta);

  SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle nulo = poseer(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &heredable,
                                    OPEN_EXISTING, 0, nullptr));
  if (!nulo) return fallo("NUL", ::GetLastError());

  // Solo el dispositivo nulo pasa al programa: ni el socket de escucha ni otro handle del servidor.
  SIZE_T largo = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &largo);
  std::vector<std::uint8_t> memoria(largo);
  auto lista = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria.data());
  if (!::InitializeProcThreadAttributeList(lista, 1, 0, &largo)) return fallo(programa, ::GetLastError());
  std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, BorraAtributos> borrar(lista);
  HANDLE heredados[] = {nulo.get()};
  if (!::UpdateProcThreadAttribute(lista, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, heredados, sizeof heredados, nullptr,
                                   nullptr))
    return fallo(programa, ::GetLastError());

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nulo.get();
  si.lpAttributeList = lista;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(app.c_str(), linea.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        carpeta.empty() ? nullptr : carpeta.c_str(), &si.StartupInfo, &pi))
    return fallo(programa, ::GetLastError());
  // Nadie espera al proceso: sus handles se cierran enseguida.
  Handle proceso(pi.hProcess), hilo(pi.hThread);
  return std::nullopt;
}

// --- Ventana oculta y mensajes ---

std::mutex muVentana;
HWND ventanaOculta = nullptr;
bool creandoVentana = false;
std::shared_future<HWND> ventanaPrometida;
std::chrono::steady_clock::time_point limiteVentana;

// La ventana vive en un hilo propio que atiende mensajes mientras dure el proceso.
// Nunca hay dos intentos de crearla a la vez, y nadie espera más allá de un límite:
// sin escritorio (Wine sin pantalla, una sesión rara) crearla puede no volver nunca.
HWND crearVentanaOculta() {
  std::shared_future<HWND> prometida;
  std::chrono::steady_clock::time_point limite;
  {
    std::lock_guard lock(muVentana);
    if (ventanaOculta) return ventanaOculta;
    if (!creandoVentana) {
      auto registrar = procRegisterClassExW.get();
      auto crear = procCreateWindowExW.get();
      auto porDefecto = procDefWindowProcW.get();
      auto leer = procGetMessageW.get();
      auto despachar = procDispatchMessageW.get();
      if (!registrar || !crear || !porDefecto || !leer || !despachar) return nullptr;
      std::promise<HWND> promesa;
      auto futuro = promesa.get_future().share();
      try {
        std::thread([promesa = std::move(promesa), registrar, crear, porDefecto, leer, despachar]() mutable {
          WNDCLASSEXW clase{};
          clase.cbSize = sizeof clase;
          clase.lpfnWndProc = porDefecto;
          clase.lpszClassName = kClaseOculta;
          registrar(&clase);  // si ya existe de un intento anterior, vale esa
          HWND h = crear(0, kClaseOculta, L"ZUNEL Vizi", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
          {
            std::lock_guard lock(muVentana);
            if (h) ventanaOculta = h;
            creandoVentana = false;  // si falló, el próximo comando lo intenta de nuevo
          }
          promesa.set_value(h);
          if (!h) return;
          MSG m;
          while (leer(&m, nullptr, 0, 0) > 0) despachar(&m);
        }).detach();
      } catch (...) {
        return nullptr;
      }
      creandoVentana = true;
      ventanaPrometida = futuro;
      limiteVentana = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEsperaMensajeMs);
    }
    prometida = ventanaPrometida;
    limite = limiteVentana;
  }
  if (prometida.wait_until(limite) != std::future_status::ready) return nullptr;
  return prometida.get();
}

Error comandoAppReal(int comando) {
  HWND h = crearVentanaOculta();
  if (!h)
    if (auto primerPlano = procGetForegroundWindow.get()) h = primerPlano();
  if (!h) return std::nullopt;
  auto enviar = procSendMessageTimeoutW.get();
  if (!enviar) return procSendMessageTimeoutW.error();
  DWORD_PTR respuesta = 0;
  enviar(h, WM_APPCOMMAND, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(static_cast<DWORD>(comando) << 16),
         SMTO_ABORTIFHUNG, kEsperaMensajeMs, &respuesta);
  return std::nullopt;
}

Error pulsarTeclaReal(std::uint8_t tecla, std::uint32_t banderas) {
  auto pulsar = procKeybdEvent.get();
  if (!pulsar) return procKeybdEvent.error();
  pulsar(tecla, 0, banderas, 0);
  return std::nullopt;
}

Error apagarPantalla() {
  auto enviar = procSendMessageTimeoutW.get();
  if (!enviar) return procSendMessageTimeoutW.error();
  DWORD_PTR respuesta = 0;
  enviar(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, 2, SMTO_ABORTIFHUNG, kEsperaMensajeMs, &respuesta);
  return std::nullopt;
}

// --- Volumen con Core Audio ---

constexpr GUID kClsidEnumerador = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr GUID kIidEnumerador = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr GUID kIidVolumen = {0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};

template <class T>
struct SueltaCom {
  void operator()(T* p) const { p->Release(); }
};
template <class T>
using Com = std::unique_ptr<T, SueltaCom<T>>;

// COM en este hilo mientras viva; si el hilo ya tenía otro modelo, sirve ese.
class HiloCom {
 public:
  HiloCom() {
    auto iniciar = procCoInitializeEx.get();
    HRESULT h = iniciar ? iniciar(nullptr, COINIT_MULTITHREADED) : E_NOTIMPL;
    iniciado_ = SUCCEEDED(h);
    listo_ = iniciado_ || h == RPC_E_CHANGED_MODE;
  }
  ~HiloCom() {
    if (iniciado_)
      if (auto terminar = procCoUninitialize.get()) terminar();
  }
  HiloCom(const HiloCom&) = delete;
  HiloCom& operator=(const HiloCom&) = delete;
  bool listo() const { return listo_; }

 private:
  bool iniciado_ = false, listo_ = false;
};

std::string textoHr(HRESULT h) { return textoErrorWin(static_cast<DWORD>(h)); }

// `f` con el volumen de la salida de audio por defecto; un error si no hay Core Audio o no hay salida.
Error conVolumenCoreAudio(const std::function<Error(IAudioEndpointVolume&)>& f) {
  auto crear = procCoCreateInstance.get();
  if (!crear) return procCoCreateInstance.error();
  HiloCom com;  // se declara antes que los punteros: se suelta después de ellos
  if (!com.listo()) return std::string("No se pudo iniciar COM.");
  IMMDeviceEnumerator* e = nullptr;
  HRESULT h = crear(kClsidEnumerador, nullptr, CLSCTX_INPROC_SERVER, kIidEnumerador, reinterpret_cast<void**>(&e));
  Com<IMMDeviceEnumerator> enumerador(e);
  if (FAILED(h) || !enumerador) return "Sin Core Audio: " + textoHr(h);
  IMMDevice* d = nullptr;
  h = enumerador->GetDefaultAudioEndpoint(eRender, eConsole, &d);
  Com<IMMDevice> salida(d);
  if (FAILED(h) || !salida) return "No hay salida de audio: " + textoHr(h);
  IAudioEndpointVolume* v = nullptr;
  h = salida->Activate(kIidVolumen, CLSCTX_INPROC_SERVER, nullptr, reinterpret_cast<void**>(&v));
  Com<IAudioEndpointVolume> volumen(v);
  if (FAILED(h) || !volumen) return "Sin control de volumen: " + textoHr(h);
  return f(*volumen);
}

std::optional<LecturaVolumen> leerVolumenReal() {
  std::optional<LecturaVolumen> r;
  conVolumenCoreAudio([&r](IAudioEndpointVolume& v) -> Error {
    float nivel = 0;
    BOOL mudo = FALSE;
    if (FAILED(v.GetMasterVolumeLevelScalar(&nivel)) || FAILED(v.GetMute(&mudo))) return std::string("sin lectura");
    r = LecturaVolumen{nivelAcotado(std::lround(nivel * 100)), mudo != FALSE};
    return std::nullopt;
  });
  return r;
}

// "volumen" 40 deja exactamente el 40 %.
Error fijarVolumenReal(std::int64_t nivel) {
  return conVolumenCoreAudio([nivel](IAudioEndpointVolume& v) -> Error {
    HRESULT h = v.SetMasterVolumeLevelScalar(static_cast<float>(nivelAcotado(nivel)) / 100.0f, nullptr);
    if (FAILED(h)) return "No se pudo fijar el volumen: " + textoHr(h);
    return std::nullopt;
  });
}

std::string carpetaPersonal() { return variableEntorno("USERPROFILE"); }

// explorer.exe toma "/x" y "-x" como opciones: esas rutas pasan completas ("C:\\x").
Error abrirExplorador(const std::string& carpeta) {
  if (carpeta.empty() || (carpeta.front() != '/' && carpeta.front() != '-')) return iniciar("explorer.exe", {carpeta});
  std::wstring w = aUtf16(carpeta);
  DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return "No se pudo abrir la carpeta " + carpeta + ": " + textoErrorWin(::GetLastError());
  std::wstring completa(n, L'\0');
  n = ::GetFullPathNameW(w.c_str(), n, completa.data(), nullptr);
  completa.resize(n);
  return iniciar("explorer.exe", {deUtf16(completa)});
}
Error abrirAjustes() { return abrirConShell("ms-settings:"); }

std::optional<TiemposCPU> tiemposCPU() {
  auto leer = procGetSystemTimes.get();
  FILETIME ocioso, nucleo, usuario;
  if (!leer || !leer(&ocioso, &nucleo, &usuario)) return std::nullopt;
  return TiemposCPU{valor(ocioso), valor(nucleo), valor(usuario)};
}

}  // namespace

FuncionesPC funcionesDelSistema() {
  return {iniciarProcesoReal, comandoAppReal, pulsarTeclaReal, {}, leerVolumenReal, fijarVolumenReal};
}


std::string buscarPrograma(const std::vector<std::string>& nombres) {
  std::string casa = carpetaPersonal();
  auto en = [](const std::string& base, std::string_view sub) { return unirRutas({base, sub}, kEstilo); };
  std::vector<std::string> raices = {en(casa, "Desktop"), en(casa, "Downloads"), en(casa, "Documents"),
                                     en(variableEntorno("LOCALAPPDATA"), "Programs"), variableEntorno("ProgramFiles"),
                                     variableEntorno("ProgramFiles(x86)")};
  return buscarEnRaices(raices, nombres, {tipoRuta, subcarpetas}, kEstilo);
}

Error abrirConShell(const std::string& target) { return iniciar("rundll32", {"url.dll,FileProtocolHandler", target}); }

Resultado<std::string> ejecutarBoton(const Boton& b) {
  Abridores a{abrirConShell, abrirAjustes, abrirExplorador, carpetaPersonal, variableEntorno, buscarPrograma, kEstilo};
  return abrirBoton(b, a);
}

Resultado<std::string> accionRapida(std::string_view valor) {
  AccionesRapidas a;
  a.ajustes = abrirAjustes;
  a.captura = [] { return acordeCaptura(funcionesPC()); };
  a.bloquear = [] { return iniciar("rundll32.exe", {"user32.dll,LockWorkStation"}); };
  a.pantalla = apagarPantalla;
  a.silencio = [] { return funcionesPC().comandoApp(kAppSilencio); };
  a.explorador = [] { return abrirExplorador(carpetaPersonal()); };
  return accionRapidaCon(valor, a);
}

Error teclaMedia(std::string_view valor) {
  auto c = comandoMedia(valor);
  if (!c) return kMediaDesconocido;
  return funcionesPC().comandoApp(*c);
}

// Core Audio; sin él, a pasos con los comandos de aplicación.
Error ajustarVolumen(std::int64_t nivel) {
  return ajustarVolumenCon(nivel, funcionesPC().fijarVolumen, funcionesPC().comandoApp);
}

double cpuPorcentaje() { return muestreadorCPU().muestra(tiemposCPU); }

Json leerEstadoPC() {
  LecturasPC l;
  l.cpu = cpuPorcentaje();
  if (auto memoria = procMemoryStatusEx.get()) {
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    if (memoria(&m)) {
      l.memTotal = m.ullTotalPhys;
      l.memDisponible = m.ullAvailPhys;
    }
  }
  if (auto disco = procDiskFreeSpaceExW.get()) {
    std::string unidad = variableEntorno("SystemDrive");
    if (unidad.empty()) unidad = "C:";
    ULARGE_INTEGER disponible, total, libre;
    if (disco(aUtf16(unidad + "\\").c_str(), &disponible, &total, &libre)) {
      l.discoTotal = total.QuadPart;
      l.discoLibre = libre.QuadPart;
    }
  }
  if (auto tictac = procGetTickCount64.get()) l.arranqueMs = tictac();
  l.ips = ipsLocales();
  l.volumen = cacheVolumen().actual();
  return armarEstado(l);
}

namespace {

constexpr GUID kIidAvisoVolumen = {0x657804FA, 0xD6AD, 0x4496, {0x8A, 0x60, 0x35, 0x27, 0x52, 0xAF, 0x4F, 0x89}};
constexpr GUID kIidDesconocido = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Core Audio llama aquí, desde un hilo suyo, con cada cambio del volumen o del silencio.
class AvisoVolumen final : public IAudioEndpointVolumeCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** p) override {
    if (!p) return E_POINTER;
    if (iid == kIidDesconocido || iid == kIidAvisoVolumen) {
      *p = static_cast<IAudioEndpointVolumeCallback*>(this);
      AddRef();
      return S_OK;
    }
    *p = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA d) override {
    if (!d) return E_POINTER;
    try {
      cacheVolumen().anotar({nivelAcotado(std::lround(d->fMasterVolume * 100)), d->bMuted != FALSE});
    } catch (...) {
    }
    return S_OK;
  }

 private:
  std::atomic<long> refs_{1};
};

}  // namespace

// El aviso de Core Audio se registra en un hilo con COM y se quita al terminar;
// sin salida de audio se vuelve a probar al medio minuto.
void VigiaVolumen::vigilar() {
  bool registrado = false;
  conVolumenCoreAudio([&](IAudioEndpointVolume& v) -> Error {
    Com<AvisoVolumen> aviso(new AvisoVolumen);
    if (FAILED(v.RegisterControlChangeNotify(aviso.get()))) return std::string("sin aviso");
    registrado = true;
    float nivel = 0;
    BOOL mudo = FALSE;
    if (SUCCEEDED(v.GetMasterVolumeLevelScalar(&nivel)) && SUCCEEDED(v.GetMute(&mudo)))
      cacheVolumen().anotar({nivelAcotado(std::lround(nivel * 100)), mudo != FALSE});
    while (!esperar(std::chrono::hours(1))) {
    }
    v.UnregisterControlChangeNotify(aviso.get());
    return std::nullopt;
  });
  if (!registrado) esperar(std::chrono::seconds(30));
}

}  // namespace zv
