#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "comun.h"
#include "config/config.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

// Serialised text serves as the equality test between two Config values. EXPECT is used because
// ASSERT cannot return from a function that yields a value.
std::string comoTexto(const Config& c, bool sangrado = false) {
  std::string s;
  EXPECT_TRUE(escribirJson(configAJson(c), s, {.sangrado = sangrado}));
  return s;
}

// Decodes and then normalises, as two separate steps; tests about unreadable input call
// textoAConfigEn directly to see the decoder alone.
Config desdeTexto(const std::string& t) {
  Config c;
  std::string error;
  EXPECT_TRUE(prueba::textoAConfigEn(t, c, error)) << error;
  normalizar(c);
  return c;
}

// Ejecuta `f` con la carpeta actual cambiada.
template <class F>
void enCarpeta(const std::string& carpeta, F f) {
  char antes[4096];
  ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
  // The current directory belongs to the whole process, so it is put back before the caller's
  // temporary directory is deleted.
  ASSERT_EQ(chdir(carpeta.c_str()), 0);
  f();
  ASSERT_EQ(chdir(antes), 0);
}

}  // namespace

TEST(Fabrica, RegistroYMosaicos) {
  Config c = configDefecto();
  Json j = configAJson(c);
  EXPECT_EQ(j["pin"], "");
  // These optional keys are left out of the record while they are empty, whereas an empty pin is
  // still written.
  for (const char* k : {"acento", "orientacion", "fondo_imagen", "botones"}) EXPECT_FALSE(j.contains(k)) << k;
  ASSERT_EQ(c.Widgets->size(), 12u);
  // Positions and sizes are in cells of the 16 by 11 factory grid. For example, acciones starts at
  // column 10 and is 6 wide, ending exactly at column 16, and its row 8 plus height 3 reaches row
  // 11.
  struct Esperado {
    const char* id;
    std::int64_t x, y, w, h;
  } tabla[] = {{"hora-clima", 0, 0, 4, 8},      {"estado", 4, 0, 12, 3},           {"acceso-ovm", 4, 3, 3, 2},
               {"acceso-vintrel", 7, 3, 3, 2},  {"acceso-divevuz", 10, 3, 3, 2},  {"acceso-kelvra", 13, 3, 3, 2},
               {"acceso-zunel", 4, 5, 3, 2},    {"acceso-carpetas", 7, 5, 3, 2},  {"acceso-navegador", 10, 5, 3, 2},
               {"acceso-ajustes", 13, 5, 3, 2}, {"multimedia", 0, 8, 10, 3},      {"acciones", 10, 8, 6, 3}};
  for (std::size_t i = 0; i < 12; ++i) {
    const Widget& w = (*c.Widgets)[i];
    EXPECT_EQ(w.ID, tabla[i].id);
    EXPECT_EQ((std::array{w.X, w.Y, w.W, w.H}), (std::array{tabla[i].x, tabla[i].y, tabla[i].w, tabla[i].h})) << w.ID;
    EXPECT_TRUE(w.Visible);
    EXPECT_TRUE(w.Forma.empty());
  }
  const Widget& ovm = (*c.Widgets)[2];
  EXPECT_EQ(ovm.TipoAcceso, "programa");
  EXPECT_EQ(ovm.Buscar, (std::vector<std::string>{"OrvelMosaic.exe", "Orvel Mosaic Pro.exe", "Orvel Mosaic.exe"}));
  std::string s;
  ASSERT_TRUE(escribirJson(widgetAJson(ovm), s));
  EXPECT_EQ(s.find("opciones"), std::string::npos);  // sin opciones, sin clave
  ASSERT_TRUE(escribirJson(widgetAJson((*c.Widgets)[11]), s));
  EXPECT_NE(s.find(R"("opciones":{"acciones":["bloquear","captura","pantalla"]})"), std::string::npos);
}

TEST(Normalizar, ObjetoVacioDaLosValoresDeFabrica) {
  Config c = desdeTexto("{}");
  EXPECT_EQ(comoTexto(c), comoTexto(configDefecto()));
}

TEST(Normalizar, LimitesDeLaRejillaYPuerto) {
  // Out-of-range sizes go back to the factory value instead of the nearest limit: 33 columns
  // become 16, not 32. Each dimension is judged alone, so 32 columns with 3 rows are both kept.
  // The accepted edges are 4 and 32 columns, 3 and 24 rows. Ports -5 and 70000 pass through
  // untouched, because normalizar does not judge them. The "Puerto" case shows that key case is
  // ignored.
  struct Caso {
    const char* json;
    std::int64_t puerto, columnas, filas;
  } casos[] = {
      {R"({"columnas":3,"filas":25})", 8765, 16, 11},  {R"({"columnas":32,"filas":3})", 8765, 32, 3},
      {R"({"columnas":4,"filas":24})", 8765, 4, 24},   {R"({"columnas":33,"filas":2})", 8765, 16, 11},
      {R"({"Puerto":9000})", 9000, 16, 11},            {R"({"puerto":-5})", -5, 16, 11},
      {R"({"puerto":70000})", 70000, 16, 11},
  };
  for (const auto& c : casos) {
    Config r = desdeTexto(c.json);
    EXPECT_EQ(r.Puerto, c.puerto) << c.json;
    EXPECT_EQ(r.Columnas, c.columnas) << c.json;
    EXPECT_EQ(r.Filas, c.filas) << c.json;
  }
}

// Las dos casillas de sí o no se escriben siempre; sin la clave valen lo de fábrica.
TEST(Normalizar, CasillasConSuValorDeFabricaSiFaltaLaClave) {
  struct Casilla {
    const char* clave;
    bool Config::*campo;
    bool defecto;
  } casillas[] = {{"mantener_pantalla", &Config::MantenerPantalla, true},
                  {"abrir_al_iniciar", &Config::AbrirAlIniciar, false}};
  for (const auto& k : casillas) {
    const std::string clave = k.clave;
    std::string mayusculas = clave;  // la clave se reconoce sin mirar mayúsculas
    mayusculas[0] = static_cast<char>(mayusculas[0] - 'a' + 'A');
    struct Caso {
      std::string json;
      bool esperado;
    } casos[] = {
        {"{}", k.defecto},
        {"{\"" + clave + "\":null}", k.defecto},
        {"{\"" + clave + "\":true}", true},
        {"{\"" + clave + "\":false}", false},
        {"{\"" + mayusculas + "\":" + (k.defecto ? "false" : "true") + "}", !k.defecto},
    };
    for (const auto& c : casos) {
      Config r = desdeTexto(c.json);
      EXPECT_EQ(r.*k.campo, c.esperado) << c.json;
      // Se escribe siempre, y lo escrito se vuelve a leer igual.
      std::string t = comoTexto(r);
      EXPECT_NE(t.find("\"" + clave + "\":" + (c.esperado ? "true" : "false")), std::string::npos) << t;
      EXPECT_EQ(desdeTexto(t).*k.campo, c.esperado) << t;
    }
    EXPECT_EQ(configDefecto().*k.campo, k.defecto) << clave;
    Config c;
    std::string error;
    EXPECT_FALSE(prueba::textoAConfigEn("{\"" + clave + "\":\"no\"}", c, error)) << clave;
  }
}

TEST(Normalizar, CiudadPropiaConservaCoordenadasAunqueSeanCero) {
  // Naming a city without coordinates leaves them at 0, since 0 is a legitimate latitude and
  // longitude. With an empty city the opposite happens: the given 1 and 2 are dropped for the
  // factory pair.
  Config c = desdeTexto(R"({"ciudad":"Quito"})");
  EXPECT_EQ(c.Ciudad, "Quito");
  EXPECT_EQ(c.Lat, 0);
  EXPECT_EQ(c.Lon, 0);
  Config f = desdeTexto(R"({"ciudad":"","lat":1,"lon":2})");
  EXPECT_EQ(f.Lat, 6.1847);
  EXPECT_EQ(f.Lon, -75.6573);
}

TEST(Normalizar, BotonesSinMosaicosSeVuelvenMosaicos) {
  std::string botones;
  for (int i = 0; i < 12; ++i) botones += std::string(i ? "," : "") + R"({"id":"b)" + std::to_string(i) + R"(","nombre":"B","tipo":"url","target":"https://x"})";
  Config doce = desdeTexto(R"({"botones":[)" + botones + "]}");
  // Twelve converted buttons plus the four factory tiles that are not shortcuts: hora-clima,
  // estado, multimedia and acciones.
  ASSERT_EQ(doce.Widgets->size(), 16u);
  EXPECT_TRUE(doce.Botones.empty());
  const auto& w = *doce.Widgets;
  // Shortcuts follow the first two tiles, so button i sits at index 2 + i. They run four to a row
  // from column 4, row 3, each 3 wide and 2 high: button 11 lands at column 4 + 3*3 = 13 and row 3
  // + 2*2 = 7.
  EXPECT_EQ(w[2].ID, "acceso-b0");
  EXPECT_EQ(w[2].TipoAcceso, "url");
  EXPECT_EQ((std::array{w[10].X, w[10].Y}), (std::array<std::int64_t, 2>{4, 7}));   // b8 pisa la fila de abajo
  EXPECT_EQ((std::array{w[13].X, w[13].Y}), (std::array<std::int64_t, 2>{13, 7}));  // b11
  EXPECT_EQ(w[14].ID, "multimedia");

  // An empty widget list counts as having none, so the buttons are still converted: 3 + 4 = 7
  // tiles, with the third button at index 4 and column 4 + 2*3 = 10.
  Config tres = desdeTexto(R"({"widgets":[],"botones":[{"id":"a"},{"id":"b"},{"id":"c"}]})");
  ASSERT_EQ(tres.Widgets->size(), 7u);
  EXPECT_EQ((*tres.Widgets)[4].X, 10);
  EXPECT_EQ(comoTexto(tres).find("botones"), std::string::npos);
}

TEST(Decodificar, TipoEquivocadoHaceIlegibleElArchivo) {
  // One field of the wrong type rejects the whole text, even inside a tile; a fractional column
  // count and a root that is not an object fail too.
  for (const char* t : {R"({"pin":1234})", R"({"puerto":"8765"})", R"({"columnas":4.5})",
                        R"({"widgets":[{"x":"1"}]})", R"({"widgets":{}})", R"({"widgets":[{"opciones":[]}]})", "[]",
                        R"({"titulo":"sin cerrar")"}) {
    Config c;
    std::string error;
    EXPECT_FALSE(prueba::textoAConfigEn(t, c, error)) << t;
    EXPECT_FALSE(error.empty()) << t;
  }
}

TEST(Guardar, FormatoDelArchivo) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  instalarConfig([](const Config&) {
    Config c = configDefecto();
    c.Titulo = "<Mi & panel>";
    return c;
  });
  ASSERT_EQ(guardarConfig(), std::nullopt);
  std::string texto = prueba::leer(dir.archivo("config.json"));
  // rfind with position 0 can only match at the start, so this pins the key order, the two-space
  // indent and the escapes together.
  EXPECT_EQ(texto.rfind("{\n  \"puerto\": 8765,\n  \"pin\": \"\",\n  \"titulo\": \"\\u003cMi \\u0026 panel\\u003e\",", 0), 0u)
      << texto.substr(0, 120);
  // The file ends at the closing brace, with no newline after it.
  EXPECT_EQ(texto.back(), '}');
  EXPECT_NE(texto.find("\"lat\": 6.1847,"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(dir.archivo("config.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Cargar, CasosDelArranque) {
  // A missing or readable file is rewritten in the program's own format, while an unreadable one
  // is left for its owner to repair. The numeric PIN is valid JSON but the wrong type, so it
  // counts as unreadable and even its good title "Casa" is not used.
  struct Caso {
    const char* nombre;
    const char* contenido;  // nullptr: no hay archivo
    bool seReescribe;
    const char* titulo;
  } casos[] = {
      {"sin archivo", nullptr, true, "ZUNEL VIZI"},
      {"objeto vacío", "{}", true, "ZUNEL VIZI"},
      {"propio", R"({"titulo":"Casa","widgets":[{"id":"t","tipo":"texto","visible":true,"w":2,"h":2}]})", true, "Casa"},
      {"roto", R"({"titulo":"Casa",)", false, "ZUNEL VIZI"},
      {"pin numérico", R"({"pin":1234,"titulo":"Casa"})", false, "ZUNEL VIZI"},
  };
  for (const auto& c : casos) {
    CarpetaTemporal dir;
    if (c.contenido) prueba::escribir(dir.archivo("config.json"), c.contenido);
    testing::internal::CaptureStdout();
    // cargarArchivoConfig works on cfgDir as it stands, so the directory is set by hand;
    // cargarConfig, used further down, chooses it by itself.
    cfgDir = dir.ruta();
    cargarArchivoConfig();
    std::string salida = testing::internal::GetCapturedStdout();
    std::string ahora = prueba::leer(dir.archivo("config.json"));
    if (c.seReescribe) {
      Config leido;
      std::string e;
      ASSERT_TRUE(prueba::textoAConfigEn(ahora, leido, e)) << c.nombre;
      // The reread settings are not normalised here, so equality shows that the file already held
      // the completed values.
      EXPECT_EQ(comoTexto(leido, true), ahora) << c.nombre;  // reescrito en el formato propio
    } else {
      EXPECT_EQ(ahora, c.contenido) << c.nombre;  // el archivo roto no se toca
      EXPECT_NE(salida.find("config.json tiene un error y se usarán los valores de ejemplo: "), std::string::npos);
    }
    if (!c.contenido) {
      EXPECT_EQ(salida, "Se creó config.json. Todo se puede cambiar desde el panel de configuración.\n");
    }
    // cfg is read directly, so the shared lock must be held for as long as the reference is in
    // use.
    std::shared_lock lock(cfgMu);
    EXPECT_EQ(cfg.Titulo, c.titulo) << c.nombre;
  }
}

TEST(Cargar, UnPuertoImposibleArrancaConElDeFabrica) {
  // Decoding and normalising accept these numbers, and loading is where they are replaced. Only
  // the port changes; the file still counts as readable, so its title is kept.
  for (std::int64_t puerto : {70000, -1}) {
    CarpetaTemporal dir;
    prueba::escribir(dir.archivo("config.json"), R"({"titulo":"Casa","puerto":)" + std::to_string(puerto) + "}");
    cfgDir = dir.ruta();
    testing::internal::CaptureStdout();
    cargarArchivoConfig();
    std::string salida = testing::internal::GetCapturedStdout();
    EXPECT_EQ(salida, "config.json tiene el puerto " + std::to_string(puerto) +
                          ", que no es válido (va de 1 a 65535); se usa el 8765.\n");
    Config c = copiaConfig();
    EXPECT_EQ(c.Puerto, 8765);
    EXPECT_EQ(c.Titulo, "Casa") << "lo demás se conserva";
  }
}

TEST(Cargar, ElConfigDeLaCarpetaActualGanaAlDelPrograma) {
  CarpetaTemporal dir;
  prueba::escribir(dir.archivo("config.json"), R"({"titulo":"Aquí"})");
  testing::internal::CaptureStdout();
  enCarpeta(dir.ruta(), [] { cargarConfig(); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(cfgDir, dir.ruta());
  std::shared_lock lock(cfgMu);
  EXPECT_EQ(cfg.Titulo, "Aquí");
}

TEST(Cargar, ArchivoQueNoSePuedeLeerNoSeReemplaza) {
  CarpetaTemporal dir;
  // Una carpeta con ese nombre existe pero no se puede leer como archivo.
  ASSERT_EQ(mkdir(dir.archivo("config.json").c_str(), 0755), 0);
  testing::internal::CaptureStdout();
  enCarpeta(dir.ruta(), [] { cargarConfig(); });
  testing::internal::GetCapturedStdout();
  struct stat st;
  ASSERT_EQ(stat(dir.archivo("config.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  std::shared_lock lock(cfgMu);
  EXPECT_EQ(cfg.Widgets->size(), 12u);
}

TEST(Guardar, GuardadosALaVezDejanSiempreUnRegistroEntero) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  instalarConfig([](const Config&) {
    Config c = configDefecto();
    c.Titulo = "T-inicial";
    return c;
  });
  // The first save happens before the reader starts, so that it never finds the file missing.
  ASSERT_EQ(guardarConfig(), std::nullopt);
  std::atomic<bool> fin{false};
  std::atomic<int> lecturas{0}, malas{0};
  std::thread lector([&] {
    while (!fin) {
      std::string t = prueba::leer(dir.archivo("config.json"));
      Config c;
      std::string e;
      // A truncated or empty read fails to decode. The 2000 filler characters in each title
      // lengthen the record, giving a partial write more room to show.
      if (!prueba::textoAConfigEn(t, c, e) || c.Widgets->size() != 12u || c.Titulo.rfind("T", 0) != 0) ++malas;
      ++lecturas;
    }
  });
  std::vector<std::thread> escritores;
  for (int h = 0; h < 4; ++h)
    escritores.emplace_back([h] {
      for (int i = 0; i < 50; ++i) {
        instalarConfig([&](const Config&) {
          Config c = configDefecto();
          c.Titulo = "T" + std::to_string(h) + "-" + std::to_string(i) + std::string(2000, 'x');
          return c;
        });
        EXPECT_EQ(guardarConfig(), std::nullopt);
      }
    });
  for (auto& t : escritores) t.join();
  // The flag is raised only after every writer has finished, so the reader overlaps all 200 saves
  // and then leaves its loop.
  fin = true;
  lector.join();
  EXPECT_GT(lecturas.load(), 0);
  EXPECT_EQ(malas.load(), 0);
  // El archivo termina con el registro en vigor, no con uno anterior.
  Config final;
  std::string e;
  ASSERT_TRUE(prueba::textoAConfigEn(prueba::leer(dir.archivo("config.json")), final, e));
  // With several writers, one thread could install its settings, be overtaken by a newer install
  // and save, and then write its older copy last. Comparing the file with cfg once all threads are
  // done catches that.
  std::shared_lock lock(cfgMu);
  EXPECT_EQ(final.Titulo, cfg.Titulo);
  // Ningún temporal queda atrás.
  int otros = 0;
  // A temporary file left behind by a save would appear as a second entry in the directory.
  for (auto& f : std::filesystem::directory_iterator(dir.ruta()))
    if (f.path().filename() != "config.json") ++otros;
  EXPECT_EQ(otros, 0);
}
