#include <gtest/gtest.h>

#include "base/dns.h"
#include "comun.h"
#include "config/endpoints.h"
#include "sistema/sistema.h"
#include "weather/clima.h"

using namespace zv;
using prueba::post;
using prueba::CarpetaTemporal;

namespace {

std::string registroActual(std::function<void(Json&)> cambiar = nullptr) {
  Json j;
  EXPECT_TRUE(prueba::leerJsonEn(std::string(obtenerConfig(Peticion{}).bytes()), j));
  if (cambiar) cambiar(j);
  std::string s;
  EXPECT_TRUE(escribirJson(j, s));
  return s;
}

Json cuerpo(const Respuesta& r) {
  Json j;
  EXPECT_TRUE(prueba::leerJsonEn(std::string(r.bytes()), j)) << r.bytes();
  return j;
}

}  // namespace

TEST(Panel, DoceClavesYNadaSecreto) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  auto r = panel(Peticion{});
  EXPECT_EQ(r.estado, 200);
  std::string cuerpo(r.bytes());
  EXPECT_EQ(cuerpo.rfind(R"({"acento":"","barra_lateral":false,"ciudad":"San Antonio de Prado","columnas":16,"filas":11,"fondo_imagen":"","mantener_pantalla":true,"orientacion":"","tema":"zunel","titulo":"ZUNEL VIZI","version":"0.12.2","widgets":[{"id":"hora-clima",)", 0), 0u) << cuerpo.substr(0, 300);
  for (const char* k : {"\"pin\"", "\"puerto\"", "\"lat\"", "\"lon\""}) EXPECT_EQ(cuerpo.find(k), std::string::npos) << k;
}

TEST(ObtenerConfig, RegistroDeFabrica) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  auto r = obtenerConfig(Peticion{});
  std::string cuerpo(r.bytes());
  EXPECT_EQ(cuerpo.rfind(R"({"puerto":8765,"pin":"","titulo":"ZUNEL VIZI","tema":"zunel","barra_lateral":false,"mantener_pantalla":true,"abrir_al_iniciar":false,"columnas":16,"filas":11,"ciudad":"San Antonio de Prado","lat":6.1847,"lon":-75.6573,"widgets":[)", 0), 0u) << cuerpo.substr(0, 200);
  EXPECT_EQ(cuerpo.back(), '\n');
}

TEST(GuardarConfig, AvisosSegunLoQueCambia) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  // Each step starts from what the previous one left. After 9000 is saved, posting the same record
  // gives no notice; erasing the key then means 8765, which differs from 9000 and gives one. An
  // empty PIN removes the fixed one from the settings but leaves 5678 in force, without a notice.
  struct Paso {
    const char* nombre;
    std::function<void(Json&)> cambio;
    std::vector<std::string> avisos;
    std::string pinDespues;
  } pasos[] = {
      {"sin cambios", nullptr, {}, "4321"},
      {"puerto nuevo", [](Json& j) { j["puerto"] = 9000; }, {"El puerto nuevo aplica al reiniciar ZUNEL Vizi."}, "4321"},
      {"mismo puerto otra vez", nullptr, {}, "4321"},
      {"sin puerto vuelve a 8765", [](Json& j) { j.erase("puerto"); }, {"El puerto nuevo aplica al reiniciar ZUNEL Vizi."}, "4321"},
      {"pin nuevo", [](Json& j) { j["pin"] = "5678"; }, {"PIN cambiado: el iPad pedirá el PIN nuevo."}, "5678"},
      {"pin vacío no cambia el vigente", [](Json& j) { j["pin"] = ""; }, {}, "5678"},
      {"los dos", [](Json& j) { j["pin"] = "1111"; j["puerto"] = 7000; },
       {"El puerto nuevo aplica al reiniciar ZUNEL Vizi.", "PIN cambiado: el iPad pedirá el PIN nuevo."}, "1111"},
  };
  for (const auto& p : pasos) {
    {
      // The cache is refilled before every step so that an empty one afterwards proves this save
      // cleared it. The inner block releases the mutex before the handler runs, since the handler
      // works on the same cache.
      std::lock_guard lock(muClima);
      climaJSON = std::make_shared<const Json>(mapa({{"viejo", true}}));
    }
    auto r = guardarConfigHandler(post(registroActual(p.cambio)));
    ASSERT_EQ(r.estado, 200) << p.nombre << r.cuerpo;
    Json j = cuerpo(r);
    EXPECT_EQ(j["mensaje"], "Configuración guardada");
    EXPECT_EQ(j["avisos"].get<std::vector<std::string>>(), p.avisos) << p.nombre;
    EXPECT_EQ(pinActual(), p.pinDespues) << p.nombre;
    std::lock_guard lock(muClima);
    EXPECT_FALSE(climaJSON) << "un guardado vacía la caché del tiempo";
  }
}

TEST(GuardarConfig, RechazosNoCambianNada) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ASSERT_EQ(guardarConfig(), std::nullopt);
  std::string antes = prueba::leer(dir.archivo("config.json"));
  // A three-digit PIN decodes and is then refused as pin_malo, while a numeric PIN already fails
  // decoding and gives json_malo. The nested case holds 800,000 brackets, under the 1,048,576
  // bytes of 1 MiB, so depth and not size is what rejects it. In the last case the 1 << 20 letters
  // alone fill the limit, and the rest of the record exceeds it.
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    int estado;
    const char* error;
    const char* mensaje;
  } casos[] = {
      {"pin de tres", registroActual([](Json& j) { j["pin"] = "123"; }), 400, "pin_malo",
       "El PIN fijo debe tener 4 dígitos, o déjalo vacío."},
      {"pin numérico", registroActual([](Json& j) { j["pin"] = 1234; }), 400, "json_malo", "La configuración llegó incompleta."},
      {"vacío", "", 400, "json_malo", "La configuración llegó incompleta."},
      {"opciones anidadas sin fin", R"({"widgets":[{"opciones":{"a":)" + std::string(400000, '[') + std::string(400000, ']') + "}}]}",
       400, "json_malo", "La configuración llegó incompleta."},
      {"roto", "{\"titulo\":", 400, "json_malo", "La configuración llegó incompleta."},
      {"más de 1 MiB", registroActual([](Json& j) { j["fondo_imagen"] = "data:image/png;base64," + std::string(1 << 20, 'A'); }),
       400, "json_malo", "La configuración llegó incompleta."},
  };
  for (const auto& c : casos) {
    auto r = guardarConfigHandler(post(c.cuerpo));
    EXPECT_EQ(r.estado, c.estado) << c.nombre;
    Json j = cuerpo(r);
    EXPECT_EQ(j["error"], c.error) << c.nombre;
    EXPECT_EQ(j["mensaje"], c.mensaje) << c.nombre;
    // The file must match byte for byte, so a refused body may not even cause a rewrite of the
    // same settings.
    EXPECT_EQ(prueba::leer(dir.archivo("config.json")), antes) << c.nombre;
  }
  EXPECT_EQ(pinActual(), "4321");
}

TEST(GuardarConfig, SinMosaicosVuelvenLosDeFabricaYLoAjenoSeGuardaTalCual) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  auto r = guardarConfigHandler(post(registroActual([](Json& j) { j["widgets"] = Json::array(); })));
  ASSERT_EQ(r.estado, 200);
  EXPECT_EQ(cfg.Widgets->size(), 12u);
  // The options of a tile are carried without being interpreted, so nested objects, nulls and
  // fractions must survive the trip to the panel.
  std::string con = registroActual([](Json& j) {
    j["widgets"] = Json::parse(R"([{"id":"e","tipo":"escena","nombre":"<Escena>","visible":false,"x":0,"y":0,"w":16,"h":11,
      "opciones":{"z":1.5,"cajas":{"b":{"x":2},"a":[1,"dos",null,true]},"extras":[{"tipo":"acceso","id":"x1"}]}}])");
  });
  ASSERT_EQ(guardarConfigHandler(post(con)).estado, 200);
  std::string guardado = prueba::leer(dir.archivo("config.json"));
  EXPECT_NE(guardado.find("\"nombre\": \"\\u003cEscena\\u003e\""), std::string::npos);
  Json j = cuerpo(panel(Peticion{}));
  std::string s;
  ASSERT_TRUE(escribirJson(j["widgets"][0]["opciones"], s));
  // Object keys come back sorted, with a before b, but array elements keep their order because
  // there it has meaning.
  EXPECT_EQ(s, R"({"cajas":{"a":[1,"dos",null,true],"b":{"x":2}},"extras":[{"id":"x1","tipo":"acceso"}],"z":1.5})");
}

TEST(GuardarConfig, MantenerPantallaLlegaAlPanelYSinLaClaveVuelveASi) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ASSERT_EQ(guardarConfigHandler(post(registroActual([](Json& j) { j["mantener_pantalla"] = false; }))).estado, 200);
  EXPECT_EQ(cuerpo(panel(Peticion{}))["mantener_pantalla"], false);
  EXPECT_NE(prueba::leer(dir.archivo("config.json")).find("\"mantener_pantalla\": false"), std::string::npos);
  // A missing key does not mean "leave it as it was": the posted record replaces the whole
  // configuration, so the earlier false becomes the default true.
  ASSERT_EQ(guardarConfigHandler(post(registroActual([](Json& j) { j.erase("mantener_pantalla"); }))).estado, 200);
  EXPECT_EQ(cuerpo(panel(Peticion{}))["mantener_pantalla"], true);
}

TEST(GuardarConfig, ArchivoQueNoSePuedeEscribir) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  // A directory that does not exist makes the write fail. This has to come after estadoLimpio,
  // which sets cfgDir itself.
  cfgDir = dir.archivo("no-existe");
  {
    std::lock_guard lock(muClima);
    climaJSON = std::make_shared<const Json>(Json::object());
  }
  // The handler installs the new settings before writing, but changes the PIN and clears the cache
  // only once the write has succeeded. A failed save therefore leaves the new title in memory
  // beside the old PIN.
  auto r = guardarConfigHandler(post(registroActual([](Json& j) { j["pin"] = "9999"; j["titulo"] = "Nuevo"; })));
  EXPECT_EQ(r.estado, 500);
  Json j = cuerpo(r);
  EXPECT_EQ(j["error"], "no_guardar");
  EXPECT_EQ(j["mensaje"].get<std::string>().rfind("No se pudo guardar config.json: ", 0), 0u);
  EXPECT_EQ(cfg.Titulo, "Nuevo");     // en memoria sí
  EXPECT_EQ(pinActual(), "4321");     // pero el PIN no cambia
  std::lock_guard lock(muClima);
  EXPECT_TRUE(climaJSON);  // ni se vacía la caché

  auto rr = restablecer(post("{}"));
  EXPECT_EQ(rr.estado, 500);
  Json jr = cuerpo(rr);
  EXPECT_EQ(jr["error"], "no_guardar");
  // Restoring shares the no_guardar code with saving, but its message must not open with the same
  // words.
  EXPECT_EQ(jr["mensaje"].get<std::string>().rfind("No se pudo", 0), std::string::npos);
}

TEST(Restablecer, VuelveLaFabricaConservandoPinPuertoPantallaAbrirAlIniciarYNombreEnLaRed) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ASSERT_EQ(guardarConfigHandler(post(registroActual([](Json& j) {
              j["pin"] = "2468";
              j["puerto"] = 9100;
              j["titulo"] = "Mío";
              j["tema"] = "neon";
              j["ciudad"] = "Lima";
              j["mantener_pantalla"] = false;
              j["abrir_al_iniciar"] = true;
              j["nombre_red"] = "Salón";
              j["widgets"] = Json::array({Json::parse(R"({"id":"t","tipo":"texto","visible":true,"w":2,"h":2})")});
            }))).estado,
            200);
  Peticion get;
  get.metodo = "GET";
  EXPECT_EQ(restablecer(get).estado, 405);
  EXPECT_EQ(cfg.Titulo, "Mío");
  auto r = restablecer(post("{}"));
  EXPECT_EQ(r.cuerpo, "{\"mensaje\":\"Diseño restablecido al de fábrica\"}\n");
  Config esperado = configDefecto();
  esperado.PIN = "2468";
  esperado.Puerto = 9100;
  esperado.MantenerPantalla = false;
  esperado.AbrirAlIniciar = true;
  esperado.NombreRed = "sal-n";
  std::string a, b;
  ASSERT_TRUE(escribirJson(configAJson(esperado), a, {.sangrado = true}));
  EXPECT_EQ(prueba::leer(dir.archivo("config.json")), a);
}

TEST(Endpoints, ElPuertoYElPinFijoQueNoSirvenNoSeGuardan) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ASSERT_EQ(guardarConfig(), std::nullopt);
  // Replies are compared as whole strings, including the key order and the final newline.
  const std::string pinMalo = "{\"error\":\"pin_malo\",\"mensaje\":\"El PIN fijo debe tener 4 dígitos, o déjalo vacío.\"}\n";
  const std::string puertoMalo = "{\"error\":\"puerto_malo\",\"mensaje\":\"El puerto debe ser un número del 1 al 65535.\"}\n";
  // The four NUL characters have the right length, so counting characters is not enough: each must
  // be a digit. Blanks around a good PIN are not trimmed. Port 0 counts as unset and becomes 8765,
  // whereas -1 and 70000 are refused.
  struct Caso {
    const char* nombre;
    std::function<void(Json&)> cambio;
    int estado;
    std::string cuerpo;        // vacío: no se mira
    std::int64_t puertoFinal;  // 0: no se mira
  } casos[] = {
      {"puerto 70000", [](Json& j) { j["puerto"] = 70000; }, 400, puertoMalo, 0},
      {"puerto -1", [](Json& j) { j["puerto"] = -1; }, 400, puertoMalo, 0},
      {"PIN con letras", [](Json& j) { j["pin"] = "abcd"; }, 400, pinMalo, 0},
      {"PIN corto", [](Json& j) { j["pin"] = "12"; }, 400, pinMalo, 0},
      {"PIN con blancos", [](Json& j) { j["pin"] = " 1234 "; }, 400, pinMalo, 0},
      {"PIN de cuatro NUL", [](Json& j) { j["pin"] = std::string(4, '\0'); }, 400, pinMalo, 0},
      {"puerto 0 es el de fábrica", [](Json& j) { j["puerto"] = 0; }, 200, "", 8765},
      {"puerto 80", [](Json& j) { j["puerto"] = 80; }, 200, "", 80},
      {"puerto 8765", [](Json& j) { j["puerto"] = 8765; }, 200, "", 8765},
      {"PIN de cuatro cifras", [](Json& j) { j["pin"] = "0042"; }, 200, "", 0},
  };
  for (const auto& c : casos) {
    // Read again on every pass, because the accepted cases rewrite the file and a refusal must be
    // compared with the latest version.
    std::string antes = prueba::leer(dir.archivo("config.json"));
    auto r = guardarConfigHandler(post(registroActual(c.cambio)));
    EXPECT_EQ(r.estado, c.estado) << c.nombre << r.cuerpo;
    if (!c.cuerpo.empty()) { EXPECT_EQ(r.cuerpo, c.cuerpo) << c.nombre; }
    if (c.estado != 200) { EXPECT_EQ(prueba::leer(dir.archivo("config.json")), antes) << c.nombre; }
    if (c.puertoFinal) { EXPECT_EQ(copiaConfig().Puerto, c.puertoFinal) << c.nombre; }
  }
}

TEST(Endpoints, ElNombreEnLaRedSeGuardaSaneadoYSinLetrasNiCifrasNoSeGuarda) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  const struct {
    const char* enviado;
    int estado;
    const char* guardado;  // nullptr: la clave no se escribe
  } casos[] = {
      {"Cocina", 200, "cocina"},
      {"Mi_PC <b>", 200, "mi-pc--b-"},
      {"  ", 200, nullptr},
      {"", 200, nullptr},
      {"---", 400, nullptr},
      {"ñ", 400, nullptr},
  };
  for (const auto& c : casos) {
    prueba::estadoLimpio(dir);
    auto r = guardarConfigHandler(post(registroActual([&](Json& j) { j["nombre_red"] = c.enviado; })));
    EXPECT_EQ(r.estado, c.estado) << c.enviado;
    Json guardado;
    ASSERT_TRUE(prueba::leerJsonEn(prueba::leer(dir.archivo("config.json")), guardado));
    if (c.guardado) {
      EXPECT_EQ(guardado["nombre_red"], c.guardado) << c.enviado;
      EXPECT_EQ(nombreRedDe(copiaConfig()), c.guardado);
    } else {
      EXPECT_FALSE(guardado.contains("nombre_red")) << c.enviado;
    }
    if (c.estado == 400) {
      EXPECT_EQ(r.cuerpo.find("\"error\":\"nombre_malo\""), 1u) << r.cuerpo;
    }
  }
  // Sin nombre propio, el del equipo saneado; nunca vacío.
  Config c;
  EXPECT_FALSE(nombreRedDe(c).empty());
  EXPECT_EQ(nombreRedDe(c), dns::sanearNombre(nombreEquipo()).empty() ? "zunel-vizi" : dns::sanearNombre(nombreEquipo()));
}
