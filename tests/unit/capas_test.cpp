/*
 * Walks src/, gives each regular file the level of its immediate parent folder, and checks that a
 * quoted include naming another folder points to a strictly lower level.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

// Las carpetas de src/ van por capas: cada una incluye solo las de debajo, y
// las de un mismo piso no se incluyen entre sí.
TEST(Capas, CadaCarpetaIncluyeSoloLasDeDebajo) {
  const std::map<std::string, int> piso = {{"base", 0},    {"sistema", 1}, {"http", 2}, {"config", 3},
                                           {"auth", 4},    {"weather", 4}, {"pc", 4},   {"app", 5}};
  const std::regex inclusion(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  namespace fs = std::filesystem;
  int archivos = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(ZV_RAIZ) / "src")) {
    if (!e.is_regular_file()) continue;
    // Only the last folder counts, so a file in a nested subfolder, or directly in src/, fails
    // unless that name has a level.
    std::string carpeta = e.path().parent_path().filename().string();
    auto propio = piso.find(carpeta);
    ASSERT_NE(propio, piso.end()) << "carpeta sin piso: " << carpeta;
    ++archivos;
    std::ifstream f(e.path());
    std::string linea;
    for (int n = 1; std::getline(f, linea); ++n) {
      std::smatch m;
      if (!std::regex_search(linea, m, inclusion)) continue;
      std::string otra = m[1];
      if (otra == carpeta) continue;
      auto ajeno = piso.find(otra);
      ASSERT_NE(ajeno, piso.end()) << e.path() << ":" << n << " incluye una carpeta desconocida";
      // Strict on purpose: auth including pc compares 4 with 4 and fails.
      EXPECT_LT(ajeno->second, propio->second) << e.path() << ":" << n << " incluye " << otra;
    }
  }
  // Without this floor an almost empty tree would pass with nothing checked.
  EXPECT_GT(archivos, 20);
}
