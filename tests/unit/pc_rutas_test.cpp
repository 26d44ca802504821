/*
 * Checks the path and command-line helpers with tables of input and expected text, then the
 * program search built on folders. Joining, parent folder and search take the path style as a
 * parameter, so Windows rules are tested on any system, and variable expansion takes its lookup as
 * a function. Windows quoting is checked by splitting the written line again with a local parser
 * and comparing it with the original arguments. The search runs both on real temporary trees under
 * HOME and on a fake file system that records which paths were asked for and in what order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "comun.h"
#include "pc/control.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"
#include "pc_comun.h"

using namespace zv;
using prueba::CarpetaTemporal;

// A ".." cancels the part before it, stops at a root and is kept when a relative path has nothing
// left to cancel: "..\a" with "..\..\b" loses a and ends as "..\..\b". In a network path the
// server and share belong to the root. Under posix the backslash is an ordinary character, so
// "a\b" is a single part.
TEST(UnirRutas, NormalizaSegunElSistema) {
  constexpr auto win = EstiloRuta::windows, posix = EstiloRuta::posix;
  struct Caso {
    std::vector<std::string_view> partes;
    EstiloRuta estilo;
    const char* esperado;
  } casos[] = {
      {{"C:\\Users\\ana", "Desktop"}, win, "C:\\Users\\ana\\Desktop"},
      {{"C:/Users//ana/", "./Desktop"}, win, "C:\\Users\\ana\\Desktop"},
      {{"C:\\a\\b", "..\\c"}, win, "C:\\a\\c"},
      {{"C:\\", "..", "x.exe"}, win, "C:\\x.exe"},
      {{"", "Desktop"}, win, "Desktop"},
      {{"", "Programs"}, win, "Programs"},
      {{"..\\a", "..\\..\\b"}, win, "..\\..\\b"},
      {{"\\\\srv\\recurso\\dir", "..", "x.exe"}, win, "\\\\srv\\recurso\\x.exe"},
      {{"C:\\Program Files", "Sub", "App\\app.exe"}, win, "C:\\Program Files\\Sub\\App\\app.exe"},
      {{"C:\\a", ".", "b\\.\\c\\"}, win, "C:\\a\\b\\c"},
      {{"", ""}, win, ""},
      {{"/home/ana", "Desktop"}, posix, "/home/ana/Desktop"},
      {{"/home/ana/", ".local/bin"}, posix, "/home/ana/.local/bin"},
      {{"/", "..", "x"}, posix, "/x"},
      {{"/a//b/", "../c/./d"}, posix, "/a/c/d"},
      {{"a\\b", "c"}, posix, "a\\b/c"},
      {{"", "Desktop"}, posix, "Desktop"},
      {{"..", "a", "..", ".."}, posix, "../.."},
  };
  for (const auto& c : casos) EXPECT_EQ(unirRutas(c.partes, c.estilo), c.esperado) << c.esperado;
}

// The path is normalised before its last part is dropped, so "C:/juegos//x/../app.exe" gives
// "C:\juegos". A bare name gives "." and a file directly under a root gives the root with its
// separator.
TEST(CarpetaDeRuta, LaRutaSinSuUltimaParte) {
  struct Caso {
    const char* ruta;
    EstiloRuta estilo;
    const char* esperado;
  } casos[] = {
      {"C:\\Program Files\\App\\app.exe", EstiloRuta::windows, "C:\\Program Files\\App"},
      {"C:\\app.exe", EstiloRuta::windows, "C:\\"},
      {"C:/juegos//x/../app.exe", EstiloRuta::windows, "C:\\juegos"},
      {"app.exe", EstiloRuta::windows, "."},
      {"dir/sub/app.exe", EstiloRuta::windows, "dir\\sub"},
      {"\\\\srv\\recurso\\app.exe", EstiloRuta::windows, "\\\\srv\\recurso\\"},
      {"/usr/bin/x", EstiloRuta::posix, "/usr/bin"},
      {"/x", EstiloRuta::posix, "/"},
      {"x", EstiloRuta::posix, "."},
      {"a/../b/x", EstiloRuta::posix, "b"},
  };
  for (const auto& c : casos) EXPECT_EQ(carpetaDeRuta(c.ruta, c.estilo), c.esperado) << c.ruta;
}

// A dollar that no name follows stays as text, as in "a$ b". An unknown name becomes nothing, and
// an unclosed brace loses just "${", so "a${abc" gives "aabc". Digits and signs such as * are
// one-character names: "$1x" looks up 1 and keeps the x, and "$$" looks up a name that is not in
// the map.
TEST(ExpandirRuta, SoloLasFormasConDolar) {
  std::map<std::string, std::string> entorno = {
      {"USERPROFILE", "C:\\Users\\ana"}, {"HOME", "/home/ana"}, {"1", "uno"}, {"A_1", "v"}, {"*", "todo"}, {"x y", "raro"}};
  auto variable = [&](const std::string& n) {
    auto it = entorno.find(n);
    return it == entorno.end() ? std::string() : it->second;
  };
  struct Caso {
    const char* texto;
    const char* esperado;
  } casos[] = {
      {"$USERPROFILE\\Downloads", "C:\\Users\\ana\\Downloads"},
      {"${USERPROFILE}\\Downloads", "C:\\Users\\ana\\Downloads"},
      {"%USERPROFILE%\\Downloads", "%USERPROFILE%\\Downloads"},
      {"precio$", "precio$"},
      {"a$ b", "a$ b"},
      {"a$%b", "a$%b"},
      {"$NOEXISTE/x", "/x"},
      {"${}x", "x"},
      {"a${abc", "aabc"},
      {"$1x", "unox"},
      {"${1}", "uno"},
      {"${*}y", "todoy"},
      {"$*y", "todoy"},
      {"$A_1-b", "v-b"},
      {"${A_1}b", "vb"},
      {"${x y}!", "raro!"},
      {"$$", ""},
      {"$HOME$HOME", "/home/ana/home/ana"},
      {"", ""},
      {"$", "$"},
  };
  for (const auto& c : casos) EXPECT_EQ(expandirRuta(c.texto, variable), c.esperado) << c.texto;
}

namespace {

// Lo que hace CommandLineToArgvW con una línea: la prueba de ida y vuelta.
std::vector<std::string> partirComoWindows(const std::string& linea) {
  std::vector<std::string> r;
  std::size_t i = 0, n = linea.size();
  std::string cero;
  // The program name has simpler rules than the other arguments: a quote ends it and backslashes
  // are plain text, so nothing in it can be escaped.
  if (i < n && linea[i] == '"') {
    ++i;
    while (i < n && linea[i] != '"') cero += linea[i++];
    ++i;
  } else {
    while (i < n && linea[i] != ' ' && linea[i] != '\t') cero += linea[i++];
  }
  r.push_back(cero);
  for (;;) {
    while (i < n && (linea[i] == ' ' || linea[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool comillas = false;
    while (i < n) {
      char c = linea[i];
      if (!comillas && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t barras = 0;
        while (i < n && linea[i] == '\\') ++barras, ++i;
        // Backslashes are special only in front of a quote, where each pair gives one. Three and a
        // quote give one backslash and a literal quote; two and a quote give one backslash, and
        // the quote is left for the next turn to open or close quoting.
        if (i < n && linea[i] == '"') {
          arg.append(barras / 2, '\\');
          if (barras % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(barras, '\\');
        }
      } else if (c == '"') {
        // A doubled quote inside quotes is one literal quote and quoting goes on.
        if (comillas && i + 1 < n && linea[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          comillas = !comillas;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // Pushed even when empty, so that "" on the line comes back as an empty argument.
    r.push_back(arg);
  }
  return r;
}

}  // namespace

TEST(LineaOrdenesWindows, CadaArgumentoVuelveIgual) {
  std::vector<std::vector<std::string>> casos = {
      {"C:\\Windows\\System32\\cmd.exe", "/c", "mkdir", "C:\\zv prueba\\hecho"},
      {"C:\\Program Files\\App\\app.exe", "", "a b", "\t", "  "},
      {"app.exe", "a\"b", "\"", "\\\"", "a\\", "a\\ b\\", "\\\\srv\\x y\\"},
      {"app.exe", "a\\\\\"b c", "ñandú á", "fin\\\\", "\"entre comillas\"", "x\"\"y"},
  };
  for (const auto& argv : casos) {
    std::string linea = lineaOrdenesWindows(argv);
    EXPECT_EQ(partirComoWindows(linea), argv) << linea;
  }
}

// Quotes are added only for an empty argument or one with blanks. A trailing backslash is doubled
// only when a closing quote follows, since otherwise it would escape that quote.
TEST(LineaOrdenesWindows, FormasConocidas) {
  struct Caso {
    const char* arg;
    const char* escrito;
  } casos[] = {
      {"", "\"\""}, {"simple", "simple"}, {"a b", "\"a b\""}, {"a\"b", "a\\\"b"},
      {"C:\\x y\\", "\"C:\\x y\\\\\""}, {"C:\\sin\\blancos\\", "C:\\sin\\blancos\\"},
  };
  for (const auto& c : casos) EXPECT_EQ(argumentoWindows(c.arg), c.escrito) << c.arg;
}

namespace {

void crearEjecutable(const std::string& ruta) {
  std::filesystem::create_directories(std::filesystem::path(ruta).parent_path());
  prueba::escribir(ruta, "#!/bin/sh\n");
  ::chmod(ruta.c_str(), 0755);
}

}  // namespace

// La búsqueda sobre un árbol de verdad: HOME apunta a una carpeta de la prueba.
TEST(BuscarPrograma, DosPasadasSobreCarpetasDeVerdad) {
  // The first pass tries every root itself and the second their direct subfolders, so
  // Documents/zv-app wins over Downloads/sub/zv-app although Downloads has a match too. A name
  // that contains a folder is joined as it is, which lets "b/zv-app" reach one level deeper.
  struct Caso {
    const char* nombre;
    std::vector<std::string> ejecutables;  // relativos a HOME
    std::vector<std::string> carpetas;
    std::vector<std::string> nombres;
    const char* esperado;  // relativo a HOME; vacío si no se encuentra
  } casos[] = {
      {"la primera pasada gana a la segunda",
       {"Downloads/sub/zv-app", "Documents/zv-app"}, {}, {"zv-app"}, "Documents/zv-app"},
      {"el escritorio antes que descargas",
       {"Downloads/zv-app", "Desktop/zv-app"}, {}, {"zv-app"}, "Desktop/zv-app"},
      {"subcarpetas en orden de bytes: mayúsculas primero",
       {"Downloads/beta/zv-app", "Downloads/Zeta/zv-app", "Downloads/alfa/zv-app"}, {}, {"zv-app"},
       "Downloads/Zeta/zv-app"},
      {"una carpeta con el nombre no es un acierto",
       {"Documents/sub/zv-app"}, {"Desktop/zv-app"}, {"zv-app"}, "Documents/sub/zv-app"},
      {"los nombres en su orden dentro de cada carpeta",
       {"Desktop/zv-b", "Desktop/zv-a"}, {}, {"zv-a", "zv-b"}, "Desktop/zv-a"},
      {"más de un nivel no se mira",
       {"Downloads/a/b/zv-app"}, {}, {"zv-app"}, ""},
      {"un nombre con carpeta se une tal cual",
       {"Downloads/a/b/zv-app"}, {}, {"b/zv-app"}, "Downloads/a/b/zv-app"},
      {"~/.local/bin también cuenta", {".local/bin/zv-app"}, {}, {"zv-app"}, ".local/bin/zv-app"},
  };
  for (const auto& c : casos) {
    // A fresh HOME for each case keeps the files of one from being found in the next.
    CarpetaTemporal casa;
    prueba::VariableTemporal home("HOME", casa.ruta().c_str());
    for (const auto& e : c.ejecutables) crearEjecutable(casa.archivo(e));
    for (const auto& d : c.carpetas) std::filesystem::create_directories(casa.archivo(d));
    // An empty expectation must stay empty; joined to the folder it would no longer mean "not
    // found".
    std::string esperado = *c.esperado ? casa.archivo(c.esperado) : "";
    EXPECT_EQ(buscarPrograma(c.nombres), esperado) << c.nombre;
  }
}

TEST(BuscarPrograma, SinHomeBuscaRelativoALaCarpetaDeTrabajo) {
  CarpetaTemporal trabajo;
  crearEjecutable(trabajo.archivo("Desktop/zv-app"));
  prueba::VariableTemporal home("HOME", nullptr);
  auto antes = std::filesystem::current_path();
  std::filesystem::current_path(trabajo.ruta());
  std::string r = buscarPrograma({"zv-app"});
  // The working directory belongs to the whole process, so it is put back before the check and
  // before the temporary folder goes away.
  std::filesystem::current_path(antes);
  EXPECT_EQ(r, "Desktop/zv-app");
}

TEST(BuscarEnRaices, RaizVaciaOIlegibleSeSalta) {
  std::vector<std::string> mirados;
  SistemaArchivos fs;
  fs.tipo = [&](const std::string& r) {
    mirados.push_back(r);
    return r == "/b/s/x" ? TipoRuta::archivo : TipoRuta::nada;
  };
  // The subfolders come as t, s on purpose: the search has to sort them itself to ask for /b/s/x
  // first.
  fs.subcarpetas = [](const std::string& r) -> std::optional<std::vector<std::string>> {
    if (r == "/a") return std::nullopt;
    return std::vector<std::string>{"t", "s"};
  };
  EXPECT_EQ(buscarEnRaices({"", "/a", "/b"}, {"x"}, fs, EstiloRuta::posix), "/b/s/x");
  // The empty root is never asked about. /a is tried in the first pass, but its unreadable listing
  // only skips it in the second, and the hit in s ends the search before t.
  EXPECT_EQ(mirados, (std::vector<std::string>{"/a/x", "/b/x", "/b/s/x"}));
}
