// arranque.h en Linux: una entrada de autostart de XDG en la carpeta de configuración del usuario.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sistema/arranque.h"
#include "sistema/sistema.h"

namespace zv {

namespace {

std::string carpetaAutostart() {
  // Una ruta relativa en XDG_CONFIG_HOME no vale: se ignora, como hacen los escritorios.
  std::string base = variableEntorno("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    std::string casa = variableEntorno("HOME");
    if (casa.empty() || casa[0] != '/') return {};
    base = unirRuta(casa, ".config");
  }
  return unirRuta(base, "autostart");
}

std::string rutaEntrada() {
  std::string carpeta = carpetaAutostart();
  return carpeta.empty() ? std::string() : unirRuta(carpeta, "zunel-vizi.desktop");
}

const char* kSinCarpeta = "no se sabe cuál es la carpeta personal (falta HOME)";

bool utf8Valido(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t largo = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (largo == 0 || i + largo > s.size()) return false;
    std::uint32_t cp = largo == 1 ? c : c & (0x7F >> largo);
    for (std::size_t k = 1; k < largo; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const std::uint32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimo[largo] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += largo;
  }
  return true;
}

// Crea la carpeta y las que le faltan por encima, solo para el usuario.
Error crearCarpetas(const std::string& carpeta) {
  struct stat st;
  if (::stat(carpeta.c_str(), &st) == 0) return std::nullopt;
  std::string madre = carpetaDe(carpeta);
  if (madre != carpeta && madre != "/" && madre != ".")
    if (Error e = crearCarpetas(madre)) return e;
  if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) return "mkdir " + carpeta + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

Resultado<std::string> entradaArranque(const std::string& programa) {
  if (programa.empty() || programa[0] != '/') return falla("no se sabe dónde está el programa");
  if (!utf8Valido(programa)) return falla("la ruta del programa no es texto UTF-8: " + programa);
  // Dentro de comillas, la orden Exec quiere \ delante de " ` $ y \; después,
  // el valor del archivo dobla cada \ y un % literal se escribe %%.
  std::string citada;
  for (char c : programa) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return falla("la ruta del programa tiene caracteres de control: no cabe en la entrada de inicio");
    if (c == '\\') citada += "\\\\\\\\";
    else if (c == '"' || c == '`' || c == '$') citada += std::string("\\\\") + c;
    else if (c == '%') citada += "%%";
    else citada += c;
  }
  // GLib, al cargar la entrada, busca el programa sin cambiar %% por %: con un % en
  // la ruta no lo encontraría y GNOME no la arrancaría. Con env delante lo que busca es env.
  std::string orden = "\"" + citada + "\" ";
  if (programa.find('%') != std::string::npos) orden = "/usr/bin/env " + orden;
  return exito("[Desktop Entry]\n"
               "Type=Application\n"
               "Name=ZUNEL Vizi\n"
               "Comment=Panel del PC para la tableta, en segundo plano\n"
               "Exec=" + orden + kOpcionSegundoPlano + "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

Resultado<std::optional<std::string>> leerEntradaArranque() {
  using R = std::optional<std::string>;
  std::string ruta = rutaEntrada();
  if (ruta.empty()) return falla<R>(kSinCarpeta);
  std::string texto, error;
  switch (leerArchivo(ruta, texto, error)) {
    case Lectura::ok: return exito<R>(std::move(texto));
    case Lectura::noExiste: return exito<R>(std::nullopt);
    case Lectura::error: break;
  }
  return falla<R>(error);
}

Error escribirEntradaArranque(const std::string& contenido) {
  std::string ruta = rutaEntrada();
  if (ruta.empty()) return std::string(kSinCarpeta);
  if (Error e = crearCarpetas(carpetaDe(ruta))) return e;
  return escribirArchivoAtomico(ruta, contenido, 0644);
}

Error quitarEntradaArranque() {
  std::string ruta = rutaEntrada();
  if (ruta.empty()) return std::string(kSinCarpeta);
  if (::unlink(ruta.c_str()) != 0 && errno != ENOENT) return "unlink " + ruta + ": " + std::strerror(errno);
  return std::nullopt;
}

Error cambiarCarpetaActual(const std::string& carpeta) {
  if (::chdir(carpeta.c_str()) != 0) return "chdir " + carpeta + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace zv
