// Programa de prueba para Wine: escribe en eco.txt, dentro de su carpeta de trabajo,
// esa carpeta, cada argumento tal como lo parte Windows y a dónde van sus salidas.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* s) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string r(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, s, -1, r.data(), n, nullptr, nullptr);
  return r;
}

const char* tipo(DWORD cual) {
  HANDLE h = ::GetStdHandle(cual);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "ninguno";
  return ::GetFileType(h) == FILE_TYPE_CHAR ? "caracteres" : "otro";
}

}  // namespace

int main() {
  wchar_t carpeta[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, carpeta);
  std::string texto = utf8(carpeta) + "\n";
  int n = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  for (int i = 1; argv && i < n; ++i) texto += "[" + utf8(argv[i]) + "]\n";
  texto += std::string(tipo(STD_INPUT_HANDLE)) + " " + tipo(STD_OUTPUT_HANDLE) + " " + tipo(STD_ERROR_HANDLE) + "\n";
  HANDLE f = ::CreateFileW(L"eco.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD escrito = 0;
  ::WriteFile(f, texto.data(), static_cast<DWORD>(texto.size()), &escrito, nullptr);
  ::CloseHandle(f);
  ::MoveFileExW(L"eco.tmp", L"eco.txt", MOVEFILE_REPLACE_EXISTING);
  return 0;
}
