// https.h en Windows: WinHTTP con sus llamadas asíncronas y un plazo para todo el intercambio.
#include "sistema/win32.h"
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sistema/https.h"
#include "sistema/win32.h"

namespace zv {

namespace {

using Reloj = std::chrono::steady_clock;

struct CierraInternet {
  void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Manija = std::unique_ptr<void, CierraInternet>;

constexpr DWORD kTrozo = 64 * 1024;

// Lo que avisan las operaciones asíncronas. El trozo vive aquí porque WinHTTP
// puede escribir en él después de que se venza el plazo.
struct Aviso {
  std::mutex mu;
  std::condition_variable cv;
  bool listo = false;
  DWORD error = 0;
  DWORD cantidad = 0;
  std::vector<char> trozo = std::vector<char>(kTrozo);
};

// WinHTTP guarda su propia referencia al aviso y la suelta al cerrar la petición,
// así un aviso tardío nunca escribe en memoria ya liberada.
void CALLBACK alEstado(HINTERNET, DWORD_PTR contexto, DWORD estado, LPVOID info, DWORD largo) {
  if (!contexto) return;
  auto* ref = reinterpret_cast<std::shared_ptr<Aviso>*>(contexto);
  if (estado == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete ref;
    return;
  }
  Aviso& a = **ref;
  std::lock_guard lock(a.mu);
  switch (estado) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      a.cantidad = info ? *static_cast<DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      a.cantidad = largo;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      a.error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
      if (a.error == 0) a.error = ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    default:
      return;
  }
  a.listo = true;
  a.cv.notify_all();
}

class Operacion {
 public:
  explicit Operacion(Reloj::time_point fin) : fin_(fin) {}

  void preparar() {
    std::lock_guard lock(aviso_->mu);
    aviso_->listo = false;
    aviso_->error = 0;
    aviso_->cantidad = 0;
  }

  // Espera el aviso de la operación lanzada, como mucho hasta el fin del plazo.
  bool esperar(std::string& detalle) {
    std::unique_lock lock(aviso_->mu);
    if (!aviso_->cv.wait_until(lock, fin_, [&] { return aviso_->listo; })) {
      detalle = "se agotó el tiempo";
      return false;
    }
    if (aviso_->error) {
      detalle = "error de WinHTTP " + std::to_string(aviso_->error);
      return false;
    }
    return true;
  }

  DWORD cantidad() {
    std::lock_guard lock(aviso_->mu);
    return aviso_->cantidad;
  }

  char* trozo() { return aviso_->trozo.data(); }

  // Une el aviso a la petición; false si WinHTTP no lo acepta.
  bool vincular(HINTERNET h) {
    if (WinHttpSetStatusCallback(h, alEstado, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK)
      return false;
    auto* ref = new std::shared_ptr<Aviso>(aviso_);
    contexto_ = reinterpret_cast<DWORD_PTR>(ref);
    if (!WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &contexto_, sizeof contexto_)) {
      delete ref;
      contexto_ = 0;
      return false;
    }
    return true;
  }

  DWORD_PTR contexto() const { return contexto_; }

 private:
  Reloj::time_point fin_;
  std::shared_ptr<Aviso> aviso_ = std::make_shared<Aviso>();
  DWORD_PTR contexto_ = 0;
};

std::string errorWin(const char* que) { return std::string(que) + ": " + textoErrorWin(GetLastError()); }

}  // namespace

ResultadoHttps obtenerHttps(const PedidoHttps& pedido) {
  ResultadoHttps res;
  res.fallo = FalloHttps::conexion;
  auto fin = Reloj::now() + pedido.plazo;

  std::wstring url = aUtf16(pedido.url);
  URL_COMPONENTS partes{};
  partes.dwStructSize = sizeof partes;
  partes.dwSchemeLength = static_cast<DWORD>(-1);
  partes.dwHostNameLength = static_cast<DWORD>(-1);
  partes.dwUrlPathLength = static_cast<DWORD>(-1);
  partes.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &partes) || partes.nScheme != INTERNET_SCHEME_HTTPS) {
    res.detalle = "la dirección no es https";
    return res;
  }
  std::wstring host(partes.lpszHostName, partes.dwHostNameLength);
  std::wstring ruta(partes.lpszUrlPath, partes.dwUrlPathLength);
  ruta.append(partes.lpszExtraInfo, partes.dwExtraInfoLength);
  if (ruta.empty()) ruta = L"/";

  // Sin agente propio: la petición no lleva cabeceras del programa.
  Manija sesion(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!sesion)  // Windows anterior a 8.1
    sesion.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!sesion) {
    res.detalle = errorWin("WinHttpOpen");
    return res;
  }
  Manija conexion(WinHttpConnect(sesion.get(), host.c_str(), partes.nPort, 0));
  if (!conexion) {
    res.detalle = errorWin("WinHttpConnect");
    return res;
  }
  Operacion p(fin);
  // Se declara tras la conexión: se cierra antes que ella.
  Manija peticion(WinHttpOpenRequest(conexion.get(), L"GET", ruta.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!peticion || !p.vincular(peticion.get())) {
    res.detalle = errorWin("WinHttpOpenRequest");
    return res;
  }
  HINTERNET h = peticion.get();

  p.preparar();
  if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, p.contexto())) {
    res.detalle = errorWin("WinHttpSendRequest");
    return res;
  }
  if (!p.esperar(res.detalle)) return res;
  p.preparar();
  if (!WinHttpReceiveResponse(h, nullptr)) {
    res.detalle = errorWin("WinHttpReceiveResponse");
    return res;
  }
  if (!p.esperar(res.detalle)) return res;

  // Ya llegó la cabecera: desde aquí un fallo es un cuerpo ilegible.
  res.fallo = FalloHttps::lectura;
  std::string cuerpo;
  for (;;) {
    p.preparar();
    if (!WinHttpQueryDataAvailable(h, nullptr)) {
      res.detalle = errorWin("WinHttpQueryDataAvailable");
      return res;
    }
    if (!p.esperar(res.detalle)) return res;
    DWORD hay = p.cantidad();
    if (hay == 0) break;
    std::size_t cabe = pedido.topeCuerpo - cuerpo.size();
    DWORD leer = static_cast<DWORD>(std::min<std::size_t>({hay, cabe, kTrozo}));
    if (leer == 0) {
      res.cortado = true;  // lo que sobra no se lee
      break;
    }
    p.preparar();
    if (!WinHttpReadData(h, p.trozo(), leer, nullptr)) {
      res.detalle = errorWin("WinHttpReadData");
      return res;
    }
    if (!p.esperar(res.detalle)) return res;
    DWORD leidos = p.cantidad();
    if (leidos == 0) break;
    cuerpo.append(p.trozo(), leidos);
  }
  res.fallo = FalloHttps::ninguno;
  res.detalle.clear();
  res.cuerpo = std::move(cuerpo);
  return res;
}

}  // namespace zv
