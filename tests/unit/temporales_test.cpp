/*
 * Checks how temporary files left beside a saved file are named, cleaned up and avoided. The name
 * tests feed fixed strings to the parser, while the cleanup test fills a scratch folder with names
 * built from real process numbers and compares the sorted listing with what should survive. The
 * last test saves repeatedly and expects only the target file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "comun.h"
#include "sistema/sistema.h"

using namespace zv;

namespace {

std::vector<std::string> archivos(const std::string& dir) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so sorting is what makes the listing comparable with
  // ==.
  std::sort(r.begin(), r.end());
  return r;
}

// Un proceso que ya terminó: su número no es de nadie vivo.
pid_t pidMuerto() {
  pid_t p = ::fork();
  if (p == 0) ::_exit(0);
  // Until it is reaped, an exited child remains a zombie and its number still counts as existing.
  int estado;
  ::waitpid(p, &estado, 0);
  return p;
}

}  // namespace

TEST(Temporales, ElNumeroDeProcesoSaleDelNombre) {
  EXPECT_EQ(pidDeTemporal("1234-aBc123"), 1234u);
  EXPECT_EQ(pidDeTemporal("7-1"), 7u);
  EXPECT_EQ(pidDeTemporal("aBc123"), 0u);       // el nombre de antes, sin número
  // No digits before the hyphen gives 0, the same result as a name with no number.
  EXPECT_EQ(pidDeTemporal("-12"), 0u);
  EXPECT_EQ(pidDeTemporal("12a-x"), 0u);
  EXPECT_EQ(pidDeTemporal("1234567890-x"), 0u);  // demasiado largo para ser un proceso
}

TEST(Temporales, ElArranqueBorraLosDeProcesosMuertosYNadaMas) {
  prueba::CarpetaTemporal dir;
  // The parent serves as a live process other than the test itself.
  std::string vivo = std::to_string(::getppid());
  std::string muerto = std::to_string(pidMuerto());
  std::string propio = std::to_string(::getpid());
  std::vector<std::string> nombres = {"config.json",
                                      "config.json.tmp-" + muerto + "-Xy12ab",
                                      "config.json.tmp-AbC123",
                                      "config.json.tmp-" + propio + "-q",
                                      "config.json.tmp-" + vivo + "-zz",
                                      "config.jsonx",
                                      "otro.json.tmp-" + muerto + "-a",
                                      ".vevodivuz-secreto.tmp-" + muerto + "-b"};
  for (const auto& n : nombres)
    prueba::escribir(dir.archivo(n), "x");

  // The three are the dead process's file, the one without a number and the one bearing the
  // caller's own number, even though the caller is alive.
  EXPECT_EQ(borrarTemporalesHuerfanos(dir.archivo("config.json")), 3u);
  std::vector<std::string> quedan = {".vevodivuz-secreto.tmp-" + muerto + "-b", "config.json",
                                     "config.json.tmp-" + vivo + "-zz", "config.jsonx", "otro.json.tmp-" + muerto + "-a"};
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(archivos(dir.ruta()), quedan);

  // Each call covers one base name, so this file outlived the config.json pass.
  EXPECT_EQ(borrarTemporalesHuerfanos(dir.archivo(".vevodivuz-secreto")), 1u);
  EXPECT_EQ(borrarTemporalesHuerfanos(dir.archivo("no-existe/config.json")), 0u);
}

TEST(Temporales, UnGuardadoNoDejaNadaAtras) {
  prueba::CarpetaTemporal dir;
  // A false result means the save succeeded; rounds two and three replace an existing file.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(escribirArchivoAtomico(dir.archivo("config.json"), "{}", 0644));
  EXPECT_EQ(archivos(dir.ruta()), std::vector<std::string>{"config.json"});
}
