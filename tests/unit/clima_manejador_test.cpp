/*
 * Checks the weather handler and the functions it is built on without using the network. The plain
 * tests call the URL, description, hour and decoding functions directly with fixed values. The
 * ClimaManejador tests go through the handler with a fake source and a fake clock, which they
 * change between calls, so failures and cache ages take no real time. Settings, cache and source
 * are shared by the whole process, so the fixture sets them up before each test and afterwards
 * puts back the real source and empties the cache.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "auth/auth.h"
#include "config/config.h"
#include "config/endpoints.h"
#include "app/rutas.h"
#include "weather/clima.h"
#include "clima_comun.h"

using namespace zv;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Horas del 14 de marzo de 2025 desde medianoche, las 48 del pronóstico.
std::vector<std::string> horasDesdeMedianoche(int cuantas = 48) {
  std::vector<std::string> t;
  for (int i = 0; i < cuantas; ++i) {
    char buf[32];
    // Index 23 gives 2025-03-14T23:00 and index 24 gives 2025-03-15T00:00. The day is not carried
    // into April, so the count must stay within March.
    std::snprintf(buf, sizeof buf, "2025-03-%02dT%02d:00", 14 + i / 24, i % 24);
    t.push_back(buf);
  }
  return t;
}

// Comparing text and not objects also pins the order of the keys and the way numbers are written.
std::string texto(const Json& v) {
  std::string s;
  EXPECT_TRUE(escribirJson(v, s));
  return s;
}

std::vector<std::string> etiquetas(const Json& horas) {
  std::vector<std::string> r;
  for (const auto& h : horas) r.push_back(h["hora"].get<std::string>());
  return r;
}

// The other fields keep their defaults, which the handler takes for a complete transfer.
ResultadoHttps conCuerpo(std::string cuerpo) {
  ResultadoHttps r;
  r.cuerpo = std::move(cuerpo);
  return r;
}

ResultadoHttps fallo(FalloHttps f) {
  ResultadoHttps r;
  r.fallo = f;
  return r;
}

// Fuente falsa: guarda los pedidos y contesta lo que la prueba ponga en `siguiente`.
class ClimaManejador : public ::testing::Test {
 protected:
  void SetUp() override {
    lugarDePrueba();
    conectarGuardado();  // un guardado vacía la caché, como en el programa
    vaciarCacheClima();
    ahora = enBogota(14, 14, 35);
    // Both lambdas read the fixture's members on each call, so a test can change siguiente or
    // ahora later without installing the source again. They hold this, which is why TearDown must
    // replace them before the fixture is destroyed.
    ponerFuenteClima({[this](const PedidoHttps& p) {
                        pedidos.push_back(p);
                        return siguiente;
                      },
                      [this] { return ahora; }});
    siguiente = conCuerpo(kRespuestaServicio);
  }
  void TearDown() override {
    ponerFuenteClima(fuenteClimaReal());
    vaciarCacheClima();
  }

  Respuesta pedir() { return clima(Peticion{}); }

  system_clock::time_point ahora;
  ResultadoHttps siguiente;
  std::vector<PedidoHttps> pedidos;
};

}  // namespace

TEST(ClimaUrl, CoordenadasConCuatroDecimalesYClavesEnOrden) {
  EXPECT_EQ(urlClima(6.1847, -75.6573),
            "https://api.open-meteo.com/v1/forecast?latitude=6.1847&longitude=-75.6573"
            "&current=temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m"
            "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max"
            "&hourly=temperature_2m,weather_code&timezone=America%2FBogota&forecast_days=2");
  // Rounded to four decimals, not truncated: -33.86789 becomes -33.8679 and 89.99999 becomes
  // 90.0000. Trailing zeros stay. The & closing each text makes a fifth decimal fail.
  struct Caso {
    double lat, lon;
    const char* consulta;
  } casos[] = {
      {6.5, -75, "latitude=6.5000&longitude=-75.0000&"},
      {0, 0, "latitude=0.0000&longitude=0.0000&"},
      {-33.86789, 151.20699, "latitude=-33.8679&longitude=151.2070&"},
      {89.99999, -179.99999, "latitude=90.0000&longitude=-180.0000&"},
  };
  for (const auto& c : casos) EXPECT_NE(urlClima(c.lat, c.lon).find(c.consulta), std::string::npos) << c.consulta;
}

// Each range is tried at its ends and just outside: 51 and 57 are Llovizna, 50 and 58 Variable.
// Negative codes share the text of 1 and 2, and from 95 upwards there is no upper limit.
TEST(DescripcionClima, CadaTramoDeLaTabla) {
  struct Caso {
    std::int64_t codigo;
    const char* texto;
  } casos[] = {
      {-7, "Parcialmente nublado"}, {-1, "Parcialmente nublado"}, {0, "Despejado"}, {1, "Parcialmente nublado"},
      {2, "Parcialmente nublado"}, {3, "Nublado"}, {4, "Variable"}, {44, "Variable"}, {45, "Niebla"},
      {46, "Variable"}, {47, "Variable"}, {48, "Niebla"}, {49, "Variable"}, {50, "Variable"}, {51, "Llovizna"},
      {56, "Llovizna"}, {57, "Llovizna"}, {58, "Variable"}, {60, "Variable"}, {61, "Lluvia"}, {67, "Lluvia"},
      {68, "Variable"}, {70, "Variable"}, {71, "Nieve"}, {77, "Nieve"}, {78, "Variable"}, {79, "Variable"},
      {80, "Chubascos"}, {82, "Chubascos"}, {83, "Variable"}, {85, "Variable"}, {94, "Variable"},
      {95, "Tormenta"}, {96, "Tormenta"}, {99, "Tormenta"}, {1000, "Tormenta"},
  };
  for (const auto& c : casos) EXPECT_EQ(descripcionClima(c.codigo), c.texto) << c.codigo;
}

// An hour stays if it starts no earlier than one hour before now, and at most six are given. At
// 14:35 the limit is 13:35, so the first is 14:00. At exactly 14:00 the limit is 13:00, which
// still counts, and one second later it no longer does. Near the end of the forecast the list gets
// shorter: at 22:30 on the last day only two hours are left.
TEST(HorasClima, LaHoraEnCursoYLasCincoSiguientes) {
  struct Caso {
    const char* nombre;
    system_clock::time_point ahora;
    std::vector<std::string> esperadas;
  } casos[] = {
      {"14:35", enBogota(14, 14, 35), {"2 p. m.", "3 p. m.", "4 p. m.", "5 p. m.", "6 p. m.", "7 p. m."}},
      {"14:00 en punto", enBogota(14, 14, 0), {"1 p. m.", "2 p. m.", "3 p. m.", "4 p. m.", "5 p. m.", "6 p. m."}},
      {"14:00 y un segundo", enBogota(14, 14, 0, 1),
       {"2 p. m.", "3 p. m.", "4 p. m.", "5 p. m.", "6 p. m.", "7 p. m."}},
      {"23:10", enBogota(14, 23, 10), {"11 p. m.", "12 a. m.", "1 a. m.", "2 a. m.", "3 a. m.", "4 a. m."}},
      {"9:00", enBogota(14, 9, 0), {"8 a. m.", "9 a. m.", "10 a. m.", "11 a. m.", "12 p. m.", "1 p. m."}},
      {"al final del pronóstico", enBogota(15, 22, 30), {"10 p. m.", "11 p. m."}},
      {"todo en el pasado", enBogota(16, 1, 1), {}},
  };
  Pronostico p;
  p.Hourly.Time = horasDesdeMedianoche();
  for (const auto& c : casos) EXPECT_EQ(etiquetas(horasClima(p, c.ahora)), c.esperadas) << c.nombre;
}

TEST(HorasClima, ListasCortasDejanFueraSoloSuClave) {
  Pronostico p;
  p.Hourly.Time = horasDesdeMedianoche();
  // In this list the index equals the hour. Temperatures reach index 15 and codes index 17, so 14
  // and 15 carry both, 16 and 17 only the code, and 18 and 19 only the label.
  for (int i = 0; i < 16; ++i) p.Hourly.Temp.push_back(i + 0.5);
  for (int i = 0; i < 18; ++i) p.Hourly.Code.push_back(i);
  EXPECT_EQ(texto(horasClima(p, enBogota(14, 14, 35))),
            R"([{"codigo":14,"hora":"2 p. m.","temp":14.5},{"codigo":15,"hora":"3 p. m.","temp":15.5},)"
            R"({"codigo":16,"hora":"4 p. m."},{"codigo":17,"hora":"5 p. m."},{"hora":"6 p. m."},{"hora":"7 p. m."}])");
}

TEST(HorasClima, LasHorasIlegiblesSeSaltanSinDesalinearLasListas) {
  Pronostico p;
  // Only the exact form with T and minutes is read. The rest fail for a space, seconds, a 29
  // February in a common year, hour 24, minute 60, a missing digit, a sign or a lowercase t. The
  // good one sits at index 8 and must keep that index in the other lists, hence code 80 and
  // temperature 8.
  p.Hourly.Time = {"2025-03-14 15:00", "2025-03-14T15:00:00", "2025-02-29T15:00", "2025-03-14T24:00",
                   "2025-03-14T15:60", "",                    "2025-3-14T15:00",  "+025-03-14T15:00",
                   "2025-03-14T16:00", "2025-03-14t17:00"};
  for (int i = 0; i < 10; ++i) {
    p.Hourly.Temp.push_back(i);
    p.Hourly.Code.push_back(i * 10);
  }
  EXPECT_EQ(texto(horasClima(p, enBogota(14, 14, 35))), R"([{"codigo":80,"hora":"4 p. m.","temp":8}])");
  // With only unreadable hours left the result is an empty list, not null.
  p.Hourly.Time.resize(8);
  EXPECT_EQ(texto(horasClima(p, enBogota(14, 14, 35))), "[]");
}

// Hallado con fuzzing: pasar el año 1012 a nanosegundos desbordaba y la hora salía como futura.
TEST(HorasClima, UnAnioLejanoNoDesborda) {
  Pronostico p;
  // Nanoseconds in 64 bits reach only about 292 years either side of 1970, so both 1012 and 9999
  // are out of range. The two past years are dropped, and the others keep the order of the list,
  // not that of time: 9999 comes before 2025.
  p.Hourly.Time = {"1012-03-14T15:00", "2024-03-14T15:00", "9999-12-31T23:00", "2025-03-14T16:00"};
  p.Hourly.Code = {1, 2, 3, 4};
  EXPECT_EQ(texto(horasClima(p, enBogota(14, 14, 35))), R"([{"codigo":3,"hora":"11 p. m."},{"codigo":4,"hora":"4 p. m."}])");
}

TEST(DecodificarPronostico, NullEnListaEsCeroYTiposEquivocadosFallan) {
  struct Caso {
    const char* cuerpo;
    bool bien;
  } casos[] = {
      {R"({"current":{"weather_code":3}} y lo que siga)", true},
      {R"({})", true},
      {R"({"current":null,"hourly":null,"daily":null})", true},
      {R"({"current":{"weather_code":2.5}})", false},
      {R"({"current":{"weather_code":3.0}})", false},
      {R"({"current":{"weather_code":"3"}})", false},
      {R"({"current":{"temperature_2m":"24"}})", false},
      {R"({"current":[]})", false},
      {R"({"hourly":{"weather_code":[1,2.5]}})", false},
      {R"({"hourly":{"temperature_2m":[1,"2"]}})", false},
      {R"({"hourly":{"time":["2025-03-14T14:00",14]}})", false},
      {R"({"hourly":{"time":"2025-03-14T14:00"}})", false},
      {R"({"daily":{"temperature_2m_max":{}}})", false},
      {R"({"daily":7})", false},
      {R"([])", false},
      {R"(42)", false},
      {R"(<html>Bad Gateway</html>)", false},
      {R"({"current":{"temperature_2m":24.3)", false},
      {"", false},
  };
  for (const auto& c : casos) {
    Pronostico p;
    EXPECT_EQ(decodificarPronostico(c.cuerpo, p), c.bien) << c.cuerpo;
  }
}

TEST(DecodificarPronostico, LeeCadaCampoConClavesSinMirarMayusculas) {
  Pronostico p;
  ASSERT_TRUE(decodificarPronostico(
      R"({"CURRENT":{"TEMPERATURE_2M":99,"temperature_2m":20.5,"relative_humidity_2m":70,"Weather_Code":61,
          "WIND_SPEED_10M":3},
         "hourly":{"time":["2025-03-14T14:00",null],"temperature_2m":[null,1.5],"weather_code":[null,3]},
         "daily":{"temperature_2m_max":[null],"temperature_2m_min":[],"precipitation_probability_max":[5,6]}})",
      p));
  EXPECT_EQ(p.Current.Temp, 20.5);  // la clave exacta gana
  EXPECT_EQ(p.Current.Humedad, 70);
  EXPECT_EQ(p.Current.Code, 61);
  EXPECT_EQ(p.Current.Viento, 3);
  // A null inside a list becomes an empty text or a zero and keeps its place, so the positions of
  // the hourly lists still match. An empty list stays empty, which is not the same as holding a
  // zero: the handler then leaves that key out.
  EXPECT_EQ(p.Hourly.Time, (std::vector<std::string>{"2025-03-14T14:00", ""}));
  EXPECT_EQ(p.Hourly.Temp, (std::vector<double>{0, 1.5}));
  EXPECT_EQ(p.Hourly.Code, (std::vector<std::int64_t>{0, 3}));
  EXPECT_EQ(p.Daily.Max, (std::vector<double>{0}));
  EXPECT_TRUE(p.Daily.Min.empty());
  EXPECT_EQ(p.Daily.Lluvia, (std::vector<double>{5, 6}));
}

TEST_F(ClimaManejador, RespuestaCompletaYElPedidoAlServicio) {
  Respuesta r = pedir();
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.cuerpo, std::string(kObjetoEsperado) + "\n");
  EXPECT_EQ(r.cabecera("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.cabecera("Cache-Control"), "no-store");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].url, urlClima(6.1847, -75.6573));
  // Written as literals so that a change to the handler's limits shows up here: eight seconds and
  // 1 MiB. The empty archivoCA means that the handler itself asks for no special trust.
  EXPECT_EQ(pedidos[0].plazo, 8000ms);
  EXPECT_EQ(pedidos[0].topeCuerpo, 1048576u);
  EXPECT_TRUE(pedidos[0].archivoCA.empty());
}

TEST_F(ClimaManejador, LoGuardadoSirveMenosDeQuinceMinutos) {
  struct Caso {
    system_clock::duration despues;
    bool vuelveAPedir;
  } casos[] = {
      {0s, false}, {1min, false}, {15min - 1ms, false}, {15min, true}, {16min, true}, {-1s, true},
  };
  for (const auto& c : casos) {
    vaciarCacheClima();
    pedidos.clear();
    ahora = enBogota(14, 14, 35);
    ASSERT_EQ(pedir().estado, 200);
    ahora += c.despues;
    // A different answer from the first one, so the text shows whether the cache or the source
    // replied.
    siguiente = conCuerpo(R"({"current":{"weather_code":95}})");
    Respuesta r = pedir();
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(pedidos.size(), c.vuelveAPedir ? 2u : 1u) << duration_cast<milliseconds>(c.despues).count();
    EXPECT_EQ(r.cuerpo.find("Tormenta") != std::string::npos, c.vuelveAPedir);
    // The next case begins by filling the cache with the normal answer again.
    siguiente = conCuerpo(kRespuestaServicio);
  }
}

TEST_F(ClimaManejador, UnFalloNoSirveLoViejoYNoTocaLaCache) {
  ASSERT_EQ(pedir().estado, 200);
  auto guardado = climaJSON;
  // Exactly the age at which the stored answer expires, so the handler must go to the source and
  // meets the failure.
  ahora += 15min;
  siguiente = fallo(FalloHttps::conexion);
  Respuesta r = pedir();
  EXPECT_EQ(r.estado, 502);
  EXPECT_EQ(r.cuerpo, kSinConexion);
  ahora += 1s;
  EXPECT_EQ(pedir().cuerpo, kSinConexion);
  EXPECT_EQ(pedidos.size(), 3u);  // tras un fallo se vuelve a intentar
  // The expired answer stays in place after both failures, though it is not served; the success
  // that follows replaces it.
  EXPECT_EQ(climaJSON, guardado);
  siguiente = conCuerpo(R"({"current":{"weather_code":45}})");
  EXPECT_NE(pedir().cuerpo.find("Niebla"), std::string::npos);
  EXPECT_NE(climaJSON, guardado);
}

TEST_F(ClimaManejador, LosDosErroresDelServicio) {
  std::string grande = R"({"hourly":{"time":[)" + std::string(1 << 20, ' ');
  // Exactly 1 MiB of unfinished JSON, as a reader that stops at the limit would hand over.
  ResultadoHttps cortado = conCuerpo(grande.substr(0, 1 << 20));
  cortado.cortado = true;
  // The value is complete and the decoder ignores what follows it, so decoding alone would accept
  // this body. Only the cortado mark makes it fail.
  ResultadoHttps cortadoLegible = conCuerpo(R"({"current":{"weather_code":0}})" + std::string(100, ' '));
  cortadoLegible.cortado = true;
  struct Caso {
    const char* nombre;
    ResultadoHttps resultado;
    int estado;
    std::string cuerpo;
  } casos[] = {
      {"sin conexión", fallo(FalloHttps::conexion), 502, kSinConexion},
      {"cuerpo a medias", fallo(FalloHttps::lectura), 502, kIlegible},
      {"no es JSON", conCuerpo("<html>502 Bad Gateway</html>"), 502, kIlegible},
      {"código con fracción", conCuerpo(R"({"current":{"weather_code":1.5}})"), 502, kIlegible},
      {"cortado en el tope", cortado, 502, kIlegible},
      {"pasa del tope aunque el valor acabe antes", cortadoLegible, 502, kIlegible},
  };
  for (const auto& c : casos) {
    vaciarCacheClima();
    siguiente = c.resultado;
    Respuesta r = pedir();
    EXPECT_EQ(r.estado, c.estado) << c.nombre;
    if (c.estado == 502) {
      EXPECT_EQ(r.cuerpo, c.cuerpo) << c.nombre;
      // The cache was emptied just before, so null here means that the failure stored nothing.
      EXPECT_EQ(climaJSON, nullptr) << c.nombre;
    }
  }
}

// An object with none of the expected sections decodes without error and leaves zeros, and code 0
// reads as Despejado. It counts as a success, so it is cached: ten minutes later it is served
// although the source now fails, with no second request.
TEST_F(ClimaManejador, UnErrorDelServicioEnJsonSeGuardaComoCeros) {
  siguiente = conCuerpo(R"({"error":true,"reason":"Latitude must be in range of -90 to 90°. Given: 91.0."})");
  const std::string ceros =
      R"({"ciudad":"Envigado","codigo":0,"descripcion":"Despejado","horas":[],"humedad":0,"temp":0,"viento":0})"
      "\n";
  EXPECT_EQ(pedir().cuerpo, ceros);
  ahora += 10min;
  siguiente = fallo(FalloHttps::conexion);
  Respuesta r = pedir();
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.cuerpo, ceros);
  EXPECT_EQ(pedidos.size(), 1u);
}

// Daily values with an empty list disappear from the answer, while current values that did not
// come, humidity and wind here, are given as 0.
TEST_F(ClimaManejador, ListasDiariasVaciasDejanFueraSusClaves) {
  siguiente = conCuerpo(R"({"current":{"temperature_2m":-2.5,"weather_code":71},"daily":{"temperature_2m_max":[],
      "temperature_2m_min":[],"precipitation_probability_max":[]}})");
  EXPECT_EQ(pedir().cuerpo,
            R"({"ciudad":"Envigado","codigo":71,"descripcion":"Nieve","horas":[],"humedad":0,"temp":-2.5,"viento":0})"
            "\n");
}

TEST_F(ClimaManejador, LaCiudadEsLaDelMomentoDelPedido) {
  ASSERT_EQ(pedir().estado, 200);
  // Changes the settings without going through the save handler, so the cache is not emptied. The
  // stored text still carries the old city until the cache is cleared by hand; then both the name
  // and the coordinates are the new ones, with < and > escaped in the JSON.
  ponerLugar("Bogotá <centro>", 4.711, -74.0721);
  EXPECT_NE(pedir().cuerpo.find("\"ciudad\":\"Envigado\""), std::string::npos);
  vaciarCacheClima();
  EXPECT_NE(pedir().cuerpo.find("\"ciudad\":\"Bogotá \\u003ccentro\\u003e\""), std::string::npos);
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].url, urlClima(4.711, -74.0721));
}

// A lock held during the request would make other users of the cache or the settings wait as long
// as the service takes. Since libres starts as false, the test also fails if the source is never
// called. An exclusive try_lock on cfgMu detects readers as well as writers.
TEST_F(ClimaManejador, NingunCandadoDuranteLaPeticion) {
  bool libres = false;
  ponerFuenteClima({[&](const PedidoHttps&) {
                      // Desde otro hilo: un candado tomado aquí no se podría tomar.
                      libres = std::async(std::launch::async, [] {
                                 bool clima = muClima.try_lock();
                                 if (clima) muClima.unlock();
                                 bool ajustes = cfgMu.try_lock();
                                 if (ajustes) cfgMu.unlock();
                                 return clima && ajustes;
                               }).get();
                      return conCuerpo("{}");
                    },
                    [this] { return ahora; }});
  EXPECT_EQ(pedir().estado, 200);
  EXPECT_TRUE(libres);
}

TEST_F(ClimaManejador, GuardarAjustesVaciaLaCacheYRestablecerNo) {
  auto carpeta = std::filesystem::temp_directory_path() / ("zv-clima-" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta);
  std::string carpetaAnterior = cfgDir;
  // Sends whatever the handlers save to a temporary folder, away from the real settings; the old
  // path is put back at the end.
  cfgDir = carpeta.string();

  ASSERT_EQ(pedir().estado, 200);
  ahora += 1min;
  // Resetting leaves the cache alone: one minute later the stored answer still serves and the
  // count stays at 1.
  EXPECT_EQ(restablecer(Peticion{.metodo = "POST"}).estado, 200);
  EXPECT_EQ(pedir().estado, 200);
  EXPECT_EQ(pedidos.size(), 1u);

  Config nuevo;
  {
    std::shared_lock lock(cfgMu);
    // The copy is taken under the shared lock, and only the latitude changes, so the handler
    // receives an otherwise current configuration.
    nuevo = cfg;
  }
  nuevo.Lat = 6.5;
  std::string cuerpo;
  ASSERT_TRUE(escribirJson(configAJson(nuevo), cuerpo));
  Respuesta guardado = guardarConfigHandler(Peticion{.metodo = "POST", .cuerpo = cuerpo});
  EXPECT_EQ(guardado.estado, 200) << guardado.cuerpo;
  ahora += 1min;
  EXPECT_EQ(pedir().estado, 200);
  // Only two minutes have passed since the first answer, far from the fifteen, so the second
  // request can only come from the save having emptied the cache.
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_NE(pedidos[1].url.find("latitude=6.5000&"), std::string::npos);

  cfgDir = carpetaAnterior;
  std::filesystem::remove_all(carpeta);
}

TEST_F(ClimaManejador, LaRutaPideAutorizacionYAceptaCualquierMetodo) {
  Rutas rutas = construirRutas(8765);
  Peticion local{.metodo = "GET", .ruta = "/api/clima", .cabeceras = {{"Host", "127.0.0.1:8765"}},
                 .ipRemota = "127.0.0.1"};
  Peticion ajena = local;
  // The address of the connection decides, not the Host header: a request from the network that
  // claims localhost gets 401. The source must not have been called, since the refusal comes
  // before the handler.
  ajena.ipRemota = "192.168.1.50";
  ajena.cabeceras = {{"Host", "localhost:8765"}};  // un nombre de este PC, pero desde la red

  Respuesta r = rutas.atender(ajena);
  EXPECT_EQ(r.estado, 401);
  EXPECT_EQ(r.cuerpo, "{\"error\":\"sin_autorizar\"}\n");
  EXPECT_TRUE(pedidos.empty());

  for (const char* metodo : {"GET", "POST", "DELETE"}) {
    local.metodo = metodo;
    r = rutas.atender(local);
    EXPECT_EQ(r.estado, 200) << metodo;
    EXPECT_EQ(r.cuerpo, std::string(kObjetoEsperado) + "\n") << metodo;
  }
  // Three methods and one request: the first fills the cache and the other two are served from it.
  EXPECT_EQ(pedidos.size(), 1u);
}
