// arranque.h en Windows: el valor "ZUNEL Vizi" de la clave Run del usuario, con el registro de Win32.
#include "sistema/win32.h"

#include <memory>
#include <type_traits>

#include "sistema/arranque.h"

namespace zv {

namespace {

constexpr const wchar_t* kClaveRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValor = L"ZUNEL Vizi";

struct CierraClave {
  void operator()(HKEY k) const { ::RegCloseKey(k); }
};
using Clave = std::unique_ptr<std::remove_pointer_t<HKEY>, CierraClave>;

std::string fallo(const char* que, LSTATUS e) { return std::string(que) + " HKCU\\...\\Run: " + textoErrorWin(static_cast<DWORD>(e)); }

}  // namespace

Resultado<std::string> entradaArranque(const std::string& programa) {
  if (programa.empty()) return falla("no se sabe dónde está el programa");
  // Windows no deja comillas en una ruta; la orden entera va entre ellas.
  for (char c : programa)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20)
      return falla("la ruta del programa tiene caracteres que no caben en la entrada de inicio: " + programa);
  return exito("\"" + programa + "\" " + kOpcionSegundoPlano);
}

Resultado<std::optional<std::string>> leerEntradaArranque() {
  using R = std::optional<std::string>;
  HKEY k = nullptr;
  LSTATUS e = ::RegOpenKeyExW(HKEY_CURRENT_USER, kClaveRun, 0, KEY_QUERY_VALUE, &k);
  if (e == ERROR_FILE_NOT_FOUND) return exito<R>(std::nullopt);
  if (e != ERROR_SUCCESS) return falla<R>(fallo("RegOpenKeyEx", e));
  Clave clave(k);
  for (int intento = 0; intento < 3; ++intento) {
    DWORD bytes = 0;
    e = ::RegGetValueW(clave.get(), nullptr, kValor, RRF_RT_ANY | RRF_NOEXPAND, nullptr, nullptr, &bytes);
    if (e == ERROR_FILE_NOT_FOUND) return exito<R>(std::nullopt);
    if (e != ERROR_SUCCESS) return falla<R>(fallo("RegGetValue", e));
    // Otro tipo de valor (uno expandible, un número) no es el que escribimos: se reescribe.
    std::wstring w(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD tipo = 0;
    DWORD leidos = static_cast<DWORD>(w.size() * sizeof(wchar_t));
    e = ::RegGetValueW(clave.get(), nullptr, kValor, RRF_RT_ANY | RRF_NOEXPAND, &tipo, w.data(), &leidos);
    if (e == ERROR_MORE_DATA) continue;  // cambió entre las dos lecturas
    if (e == ERROR_FILE_NOT_FOUND) return exito<R>(std::nullopt);
    if (e != ERROR_SUCCESS) return falla<R>(fallo("RegGetValue", e));
    if (tipo != REG_SZ) return exito<R>(std::string());
    w.resize(leidos / sizeof(wchar_t));
    while (!w.empty() && w.back() == L'\0') w.pop_back();
    return exito<R>(deUtf16(w));
  }
  return falla<R>(fallo("RegGetValue", ERROR_MORE_DATA));
}

Error escribirEntradaArranque(const std::string& contenido) {
  HKEY k = nullptr;
  LSTATUS e = ::RegCreateKeyExW(HKEY_CURRENT_USER, kClaveRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (e != ERROR_SUCCESS) return fallo("RegCreateKeyEx", e);
  Clave clave(k);
  std::wstring w = aUtf16(contenido);
  e = ::RegSetValueExW(clave.get(), kValor, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                       static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
  if (e != ERROR_SUCCESS) return fallo("RegSetValueEx", e);
  return std::nullopt;
}

Error quitarEntradaArranque() {
  HKEY k = nullptr;
  LSTATUS e = ::RegOpenKeyExW(HKEY_CURRENT_USER, kClaveRun, 0, KEY_SET_VALUE, &k);
  if (e == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (e != ERROR_SUCCESS) return fallo("RegOpenKeyEx", e);
  Clave clave(k);
  e = ::RegDeleteValueW(clave.get(), kValor);
  if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return fallo("RegDeleteValue", e);
  return std::nullopt;
}

Error cambiarCarpetaActual(const std::string& carpeta) {
  if (!::SetCurrentDirectoryW(aUtf16(carpeta).c_str())) return "SetCurrentDirectory " + carpeta + ": " + textoErrorWin(::GetLastError());
  return std::nullopt;
}

}  // namespace zv
