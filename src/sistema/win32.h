#pragma once
// Ayudantes que comparten los archivos *_windows.cpp: texto UTF-16 en las
// llamadas a Win32, el texto de sus errores y un dueño para cada HANDLE.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zv {

std::wstring aUtf16(std::string_view s);
std::string deUtf16(std::wstring_view s);
// En UTF-8, como lo redacta el sistema.
std::string textoErrorWin(DWORD codigo);

struct CierraHandle {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, CierraHandle>;
// INVALID_HANDLE_VALUE pasa a nulo: un solo valor para "sin handle".
Handle poseer(HANDLE h);
// La lista de GetAdaptersAddresses (IP_ADAPTER_ADDRESSES encadenados), o nulo si falla.
std::unique_ptr<std::uint8_t[]> leerAdaptadores();

}  // namespace zv
