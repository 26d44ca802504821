/*
 * Covers what each PC action does once it is chosen: volume, media keys, quick actions and the
 * opening of buttons. Some helpers receive their system functions as arguments, and those tests
 * can check Windows-style key and command sequences on any platform. The rest go through the
 * shared funcionesPC table, which SistemaFalso replaces for the length of a case. A case sets
 * faltan or rotos first, then runs the action, and last compares the returned message or error
 * with the starts recorded. Failed starts are not recorded, so lineas shows just the program that
 * was finally launched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "comun.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"
#include "pc_comun.h"

using namespace zv;
using prueba::SistemaFalso;
using Lineas = std::vector<std::string>;

namespace {

Boton boton(std::string tipo, std::string nombre, std::string target, std::vector<std::string> buscar,
            std::vector<std::string> args) {
  Boton b;
  b.Tipo = std::move(tipo);
  b.Nombre = std::move(nombre);
  b.Target = std::move(target);
  b.Buscar = std::move(buscar);
  b.Args = std::move(args);
  return b;
}

}  // namespace

// The volume is first brought down with 50 steps, whatever it was, and then raised one step for
// every two points, rounding up: 41 gives (41 + 1) / 2 = 21 steps and 42 also gives 21. Levels
// outside 0-100 are clamped, so 250 gives 50 steps up and -3 gives none.
TEST(VolumenPorPasos, CincuentaBajadasYLuegoSubidas) {
  struct Caso {
    std::int64_t nivel;
    int subidas;
  } casos[] = {{0, 0}, {1, 1}, {2, 1}, {41, 21}, {42, 21}, {100, 50}, {250, 50}, {-3, 0}};
  for (const auto& c : casos) {
    SistemaFalso sistema;
    EXPECT_FALSE(volumenPorPasos(c.nivel, funcionesPC().comandoApp)) << c.nivel;
    std::vector<int> esperado(50, kAppBajarVolumen);
    esperado.insert(esperado.end(), c.subidas, kAppSubirVolumen);
    EXPECT_EQ(sistema.comandos, esperado) << c.nivel;
  }
}

TEST(VolumenPorPasos, SinComandoDeAplicacionDaElErrorYParaEnseguida) {
  int llamadas = 0;
  auto r = volumenPorPasos(40, [&](int) -> Error {
    ++llamadas;
    return "Falta SendMessageTimeoutW en user32.dll";
  });
  // The first failure ends the sequence, and its text is returned as it came instead of repeating
  // the error up to 50 times.
  EXPECT_EQ(r, Error("Falta SendMessageTimeoutW en user32.dll"));
  EXPECT_EQ(llamadas, 1);
}

TEST(AcordeCaptura, WinMayusSConEspera) {
  SistemaFalso sistema;
  EXPECT_FALSE(acordeCaptura(funcionesPC()));
  // Each entry is key/flags, with 0 for press and 2 for release. Keys are released in the reverse
  // order of pressing, after holding the chord for 60 ms. The fake writes waits into the same list
  // as keys, so the place of the pause is checked too.
  EXPECT_EQ(sistema.teclas, (Lineas{"tecla 91/0", "tecla 16/0", "tecla 83/0", "espera 60", "tecla 83/2", "tecla 16/2",
                                    "tecla 91/2"}));
}

TEST(AcordeCaptura, SiNoSePuedePulsarNoQuedaNadaAbajo) {
  SistemaFalso sistema;
  int pulsadas = 0;
  // This replacement fails without recording. The empty teclas below therefore shows that no wait
  // took place either, and the count of 1 that no release was tried for a key that never went
  // down.
  funcionesPC().pulsarTecla = [&](std::uint8_t, std::uint32_t) -> Error {
    ++pulsadas;
    return "Falta keybd_event en user32.dll";
  };
  EXPECT_EQ(acordeCaptura(funcionesPC()), Error("Falta keybd_event en user32.dll"));
  EXPECT_EQ(pulsadas, 1);
  EXPECT_TRUE(sistema.teclas.empty());
}

// Case is ignored but spaces are not trimmed, so "play " is unknown. An unknown value gives
// nullopt, which keeps it apart from a real command number.
TEST(ComandoMedia, CuatroTeclasSinMirarMayusculas) {
  struct Caso {
    const char* valor;
    std::optional<int> comando;
  } casos[] = {{"anterior", 12}, {"PLAY", 14}, {"pLaY", 14}, {"Siguiente", 11}, {"silencio", 8},
               {"", std::nullopt}, {"pausa", std::nullopt}, {"play ", std::nullopt}};
  for (const auto& c : casos) EXPECT_EQ(comandoMedia(c.valor), c.comando) << c.valor;
}

TEST(AccionRapidaCon, TablaDeMensajes) {
  std::vector<std::string> hechas;
  auto hace = [&](std::string n) {
    // n is copied into the closure because the parameter is gone once hace returns. hechas is held
    // by reference so that every action writes to the same list.
    return [&hechas, n]() -> Error {
      hechas.push_back(n);
      return std::nullopt;
    };
  };
  // The six members are filled by position and accept the same kind of function, so a swapped pair
  // would still compile. Each closure records its own name, and the table below would expose the
  // swap.
  AccionesRapidas a{hace("ajustes"), hace("captura"), hace("bloquear"), hace("pantalla"), hace("silencio"),
                    hace("explorador")};
  struct Caso {
    const char* valor;
    const char* hecha;
    const char* mensaje;
  } casos[] = {
      {"ajustes", "ajustes", "Abriendo Ajustes de Windows"},
      {"CAPTURA", "captura", "Captura: selecciona la zona en el PC"},
      {"bloquear", "bloquear", "PC bloqueado"},
      {"Pantalla", "pantalla", "Pantalla del PC apagada (mueve el mouse para encenderla)"},
      {"silencio", "silencio", "Silencio activado/desactivado"},
      {"explorador", "explorador", "Abriendo el Explorador"},
  };
  for (const auto& c : casos) {
    hechas.clear();
    auto r = accionRapidaCon(c.valor, a);
    EXPECT_FALSE(r.error) << c.valor;
    EXPECT_EQ(r.valor, c.mensaje) << c.valor;
    // Compares the whole list, so a second action run by mistake fails as well.
    EXPECT_EQ(hechas, Lineas{c.hecha}) << c.valor;
  }
  hechas.clear();
  auto r = accionRapidaCon("apagar", a);
  EXPECT_EQ(r.error, Error("acción rápida desconocida"));
  EXPECT_TRUE(hechas.empty());
  // An error from the action itself comes back unchanged, with no added prefix.
  a.bloquear = [] { return Error("rundll32.exe: El sistema no encuentra el archivo"); };
  EXPECT_EQ(accionRapidaCon("bloquear", a).error, Error("rundll32.exe: El sistema no encuentra el archivo"));
}

// Las operaciones de Linux, con lo que inician grabado en vez de iniciado.
TEST(PlataformaLinux, QueSeIniciaEnCadaAccion) {
  // HOME is fixed because the "explorador" action opens that folder and its path appears in the
  // expected line.
  prueba::VariableTemporal home("HOME", "/home/ana");
  struct Caso {
    const char* nombre;
    std::function<Error()> hacer;
    // Programs listed here fail as not found, which makes the action try its next candidate:
    // without gnome-screenshot it tries spectacle, and without both, flameshot. When no candidate
    // is left, the error returned is that of the first one, as in the volume case without wpctl
    // and pactl.
    std::set<std::string> faltan;
    Lineas iniciados;
    Error error;
  } casos[] = {
      {"volumen exacto con wpctl", [] { return ajustarVolumen(40); }, {}, {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [40%]"}, {}},
      {"volumen con pactl si falta wpctl", [] { return ajustarVolumen(41); }, {"wpctl"},
       {"pactl [set-sink-volume] [@DEFAULT_SINK@] [41%]"}, {}},
      {"volumen sin ninguno: el error del primero", [] { return ajustarVolumen(40); }, {"wpctl", "pactl"}, {},
       "wpctl: No such file or directory"},
      {"silencio multimedia", [] { return teclaMedia("SILENCIO"); }, {},
       {"wpctl [set-mute] [@DEFAULT_AUDIO_SINK@] [toggle]"}, {}},
      {"silencio con pactl", [] { return teclaMedia("silencio"); }, {"wpctl"},
       {"pactl [set-sink-mute] [@DEFAULT_SINK@] [toggle]"}, {}},
      {"anterior", [] { return teclaMedia("anterior"); }, {}, {"playerctl [previous]"}, {}},
      {"play", [] { return teclaMedia("Play"); }, {}, {"playerctl [play-pause]"}, {}},
      {"sin playerctl", [] { return teclaMedia("play"); }, {"playerctl"}, {}, "playerctl: No such file or directory"},
      {"tecla desconocida", [] { return teclaMedia("rebobinar"); }, {}, {}, "control multimedia desconocido"},
      {"ajustes: el primero presente", [] { return accionRapida("ajustes").error; }, {"gnome-control-center"},
       {"systemsettings"}, {}},
      {"captura", [] { return accionRapida("captura").error; }, {}, {"gnome-screenshot [-a]"}, {}},
      {"captura con spectacle", [] { return accionRapida("captura").error; }, {"gnome-screenshot"},
       {"spectacle [-r]"}, {}},
      {"captura con flameshot", [] { return accionRapida("captura").error; }, {"gnome-screenshot", "spectacle"},
       {"flameshot [gui]"}, {}},
      {"bloquear", [] { return accionRapida("bloquear").error; }, {}, {"loginctl [lock-session]"}, {}},
      {"pantalla", [] { return accionRapida("pantalla").error; }, {}, {"xset [dpms] [force] [off]"}, {}},
      {"pantalla en KDE", [] { return accionRapida("pantalla").error; }, {"xset"}, {"kscreen-doctor [--dpms] [off]"}, {}},
      {"explorador", [] { return accionRapida("explorador").error; }, {}, {"xdg-open [/home/ana]"}, {}},
      {"silencio rápido", [] { return accionRapida("Silencio").error; }, {},
       {"wpctl [set-mute] [@DEFAULT_AUDIO_SINK@] [toggle]"}, {}},
  };
  for (const auto& c : casos) {
    SistemaFalso sistema;
    sistema.faltan = c.faltan;
    EXPECT_EQ(c.hacer(), c.error) << c.nombre;
    EXPECT_EQ(sistema.lineas(), c.iniciados) << c.nombre;
  }
}

// Button types are case-sensitive, so "URL" is unknown. A program's target is used when it exists,
// even if Buscar has names; otherwise those names are looked for, and "zv-editor" is found in a
// subfolder of Downloads. $HOME and ${HOME} are expanded, %USERPROFILE% stays as written, and an
// empty folder target opens the home folder. Arguments stay separate, including empty ones and
// those with spaces or quotes.
TEST(EjecutarBoton, TiposYMensajes) {
  prueba::CarpetaTemporal casa;
  // Points the home folder at the temporary one, so path expansion and the Downloads search find
  // the files made here and not those of the real user.
  prueba::VariableTemporal home("HOME", casa.ruta().c_str());
  std::string app = casa.archivo("Apps/mi app");
  std::filesystem::create_directories(casa.archivo("Apps"));
  prueba::escribir(app, "#!/bin/sh\n");
  ::chmod(app.c_str(), 0755);
  std::string bajada = casa.archivo("Downloads/Editor/zv-editor");
  std::filesystem::create_directories(casa.archivo("Downloads/Editor"));
  prueba::escribir(bajada, "#!/bin/sh\n");
  ::chmod(bajada.c_str(), 0755);

  struct Caso {
    Boton b;
    // These programs exist but fail with "Permission denied". For a program the button's name is
    // put in front of that error, while a url returns it bare.
    std::set<std::string> rotos;
    std::string mensaje;
    Error error;
    Lineas iniciados;
    // The working folder expected for the program, which is the one that holds it. Left empty, it
    // is not checked.
    std::string carpeta;
  } casos[] = {
      {boton("url", "Web", "https://x", {}, {}), {}, "Abriendo Web en el PC", {}, {"xdg-open [https://x]"}, ""},
      {boton("url", "Web", "", {}, {}), {}, "Abriendo Web en el PC", {}, {"xdg-open []"}, ""},
      {boton("URL", "Web", "https://x", {}, {}), {}, "", "tipo de botón desconocido: URL", {}, ""},
      {boton("ajustes", "A", "ms-settings:display", {}, {}), {}, "Abriendo Ajustes de Windows", {},
       {"gnome-control-center"}, ""},
      {boton("carpeta", "", "", {}, {}), {}, "Abriendo carpeta", {}, {"xdg-open [" + casa.ruta() + "]"}, ""},
      {boton("carpeta", "", "$HOME/Downloads", {}, {}), {}, "Abriendo carpeta", {},
       {"xdg-open [" + casa.ruta() + "/Downloads]"}, ""},
      {boton("carpeta", "", "${HOME}/Downloads", {}, {}), {}, "Abriendo carpeta", {},
       {"xdg-open [" + casa.ruta() + "/Downloads]"}, ""},
      {boton("carpeta", "", "%USERPROFILE%", {}, {}), {}, "Abriendo carpeta", {}, {"xdg-open [%USERPROFILE%]"}, ""},
      {boton("programa", "Mi app", app, {"zv-editor"}, {"a b", "", "\"c\""}),
       {}, "Abriendo Mi app", {}, {app + " [a b] [] [\"c\"]"}, casa.archivo("Apps")},
      {boton("programa", "Mi app", "$HOME/Apps/mi app", {}, {}), {}, "Abriendo Mi app", {},
       {app}, casa.archivo("Apps")},
      {boton("programa", "Editor", "", {"no-existe", "zv-editor"}, {}), {}, "Abriendo Editor", {},
       {bajada}, casa.archivo("Downloads/Editor")},
      {boton("programa", "Editor", casa.archivo("nada"), {}, {}), {}, "",
       "No encontré Editor en el PC. Escribe su ruta en config.json (campo target).", {}, ""},
      {boton("programa", "Editor", "", {"no-existe"}, {}), {}, "",
       "No encontré Editor en el PC. Escribe su ruta en config.json (campo target).", {}, ""},
      {boton("programa", "Mi app", app, {}, {}), {app}, "",
       "No se pudo abrir Mi app: " + app + ": Permission denied", {}, ""},
      {boton("url", "Web", "https://x", {}, {}), {"xdg-open"}, "", "xdg-open: Permission denied", {}, ""},
  };
  for (const auto& c : casos) {
    SistemaFalso sistema;
    sistema.rotos = c.rotos;
    auto r = ejecutarBoton(c.b);
    EXPECT_EQ(r.error, c.error) << c.b.Tipo << " " << c.b.Target;
    EXPECT_EQ(r.valor, c.mensaje) << c.b.Tipo << " " << c.b.Target;
    EXPECT_EQ(sistema.lineas(), c.iniciados) << c.b.Tipo << " " << c.b.Target;
    // A case that starts nothing has no first element to look at.
    if (!c.carpeta.empty() && !sistema.arranques.empty()) {
      EXPECT_EQ(sistema.arranques[0].carpeta, c.carpeta);
    }
  }
}

TEST(EjecutarBoton, NombreSueltoEsElDeLaCarpetaDeTrabajoNoElDelPath) {
  prueba::CarpetaTemporal trabajo;
  prueba::escribir(trabajo.archivo("ls"), "#!/bin/sh\n");
  auto antes = std::filesystem::current_path();
  std::filesystem::current_path(trabajo.ruta());
  SistemaFalso sistema;
  auto r = ejecutarBoton(boton("programa", "Ls", "ls", {}, {}));
  // Goes back before any check, because an ASSERT that returned early would leave the later tests
  // working in the temporary folder.
  std::filesystem::current_path(antes);
  EXPECT_EQ(r.valor, "Abriendo Ls");
  ASSERT_EQ(sistema.arranques.size(), 1u);
  // The explicit "./" matters: a name without a slash could be looked up in PATH and start the
  // system's ls.
  EXPECT_EQ(sistema.arranques[0].programa, "./ls");
  EXPECT_EQ(sistema.arranques[0].carpeta, ".");
}
