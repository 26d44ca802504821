// Ayudante de las pruebas de Wine: busca la ventana oculta del icono de zunel-vizi.exe y le manda lo que
// mandarían el área de notificación o su menú. Sale con 0 si lo hizo y con 2 si no encontró la ventana.
//   bandeja icono      si el área de notificación tiene el icono (si no, sale con 3)
//   bandeja explorer   le quita el icono y le avisa de que la barra de tareas volvió, como al reiniciarse
//                      Explorer; sale con 0 si el programa lo vuelve a poner
//   bandeja orden N    la orden N del menú: 1 abrir la configuración, 2 mostrar la ventana, 3 salir
//   bandeja doble      doble clic en el icono
//   bandeja menu X Y   abre el menú del icono en ese punto de la pantalla
//   bandeja cerrar-consola   cierra la ventana de consola que abrió "Mostrar la ventana"
//   bandeja raton X Y  lleva el puntero a ese punto (para ver el globo del icono en una captura)
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr UINT kMsgIcono = WM_APP + 1;

HWND buscar() {
  // El programa puede estar arrancando aún.
  for (int i = 0; i < 300; ++i) {
    if (HWND w = ::FindWindowW(L"ZunelViziBandeja", nullptr)) return w;
    ::Sleep(100);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  HWND w = buscar();
  if (!w) return 2;
  const char* que = argv[1];
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = w;
  d.uID = 1;
  d.uVersion = NOTIFYICON_VERSION_4;
  // Cambiar la versión de un icono que no existe falla: así se sabe si está, sin tocarlo.
  auto hayIcono = [&d] {
    for (int i = 0; i < 100; ++i) {
      if (::Shell_NotifyIconW(NIM_SETVERSION, &d)) return true;
      ::Sleep(100);
    }
    return false;
  };
  if (std::strcmp(que, "icono") == 0) return hayIcono() ? 0 : 3;
  if (std::strcmp(que, "explorer") == 0) {
    if (!::Shell_NotifyIconW(NIM_DELETE, &d) || ::Shell_NotifyIconW(NIM_SETVERSION, &d)) return 4;
    ::PostMessageW(w, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    return hayIcono() ? 0 : 3;
  }
  if (std::strcmp(que, "orden") == 0 && argc > 2) {
    return ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(std::atoi(argv[2]), 0), 0) ? 0 : 1;
  }
  if (std::strcmp(que, "doble") == 0) {
    return ::PostMessageW(w, kMsgIcono, 0, MAKELPARAM(WM_LBUTTONDBLCLK, 1)) ? 0 : 1;
  }
  if (std::strcmp(que, "menu") == 0 && argc > 3) {
    WPARAM punto = MAKEWPARAM(std::atoi(argv[2]), std::atoi(argv[3]));
    return ::PostMessageW(w, kMsgIcono, punto, MAKELPARAM(WM_CONTEXTMENU, 1)) ? 0 : 1;
  }
  if (std::strcmp(que, "raton") == 0 && argc > 3) return ::SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3])) ? 0 : 1;
  if (std::strcmp(que, "cerrar-consola") == 0) {
    // Todas: la de un arranque anterior puede no haberse ido aún.
    for (int i = 0; i < 100; ++i) {
      int cerradas = 0;
      for (const wchar_t* clase : {L"ConsoleWindowClass", L"WineConsoleClass"})  // Windows y Wine
        for (HWND c = nullptr; (c = ::FindWindowExW(nullptr, c, clase, nullptr));)
          cerradas += ::PostMessageW(c, WM_CLOSE, 0, 0) ? 1 : 0;
      if (cerradas) return 0;
      ::Sleep(100);
    }
    return 2;
  }
  return 1;
}
