#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "auth/auth.h"
#include "comun.h"
#include "sistema/sistema.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

Peticion peticion(std::string metodo, std::string ip, Cabeceras cab = {}, std::string cuerpo = {}) {
  Peticion p;
  p.metodo = std::move(metodo);
  p.ruta = "/api/login";
  p.ipRemota = std::move(ip);
  p.cabeceras = std::move(cab);
  p.cuerpo = std::move(cuerpo);
  return p;
}

struct RelojFalso {
  std::chrono::steady_clock::time_point ahora = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
  void avanzar(std::chrono::milliseconds d) { ahora += d; }
};

}  // namespace

TEST(Pin, SoloCuatroCifrasDe1000A9999YTodasPosibles) {
  std::set<std::string> vistos;
  for (int i = 0; i < 200000 && vistos.size() < 9000; ++i) {
    auto p = nuevoPIN();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 4u);
    int n = std::stoi(*p);
    ASSERT_GE(n, 1000);
    ASSERT_LE(n, 9999);
    vistos.insert(*p);
  }
  EXPECT_EQ(vistos.size(), 9000u);
}

TEST(Token, ResumenDelSecretoYElPin) {
  secreto = "abc";
  ponerPinActual("1234");
  EXPECT_EQ(tokenValido(), "3f2a138cf51a5826a0c2130889655b734af2b5e2d3323a400e326cd50be1be4f");
  ponerPinActual("1235");
  EXPECT_NE(tokenValido(), "3f2a138cf51a5826a0c2130889655b734af2b5e2d3323a400e326cd50be1be4f");
}

TEST(Secreto, ArchivoDelSecreto) {
  {
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto.size(), 48u);
    EXPECT_EQ(secreto.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(prueba::leer(dir.archivo(".vevodivuz-secreto")), secreto);
    struct stat st;
    ASSERT_EQ(stat(dir.archivo(".vevodivuz-secreto").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string primero = secreto;
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto, primero);  // se conserva entre arranques
  }
  {
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    prueba::escribir(dir.archivo(".vevodivuz-secreto"), "  secreto-escrito-a-mano\n");
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto, "secreto-escrito-a-mano");
  }
  {
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    prueba::escribir(dir.archivo(".vevodivuz-secreto"), "0123456789");  // 10 bytes: se cambia
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto.size(), 48u);
    EXPECT_EQ(prueba::leer(dir.archivo(".vevodivuz-secreto")), secreto);
  }
}

TEST(Login, CincoFallosBloqueanUnMinutoYElBuenoLimpia) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  auto intentar = [&](const std::string& pin, const std::string& ip = "10.0.0.2") {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}"));
  };
  for (int i = 0; i < 5; ++i) {
    auto r = intentar("0000");
    EXPECT_EQ(r.estado, 401);
    EXPECT_EQ(r.cuerpo, "{\"error\":\"pin_malo\",\"mensaje\":\"PIN incorrecto. Revisa el número en la ventana del PC.\"}\n");
    reloj.avanzar(std::chrono::seconds(1));
  }
  auto bloqueo = intentar("4321");
  EXPECT_EQ(bloqueo.estado, 429);
  EXPECT_EQ(bloqueo.cuerpo, "{\"error\":\"demasiados_intentos\",\"mensaje\":\"Espera un minuto e inténtalo de nuevo.\"}\n");
  EXPECT_EQ(intentar("4321", "10.0.0.3").estado, 200);  // otra dirección no está bloqueada
  // 60 s tras el primer fallo queda solo cuatro en la ventana.
  reloj.ahora += std::chrono::seconds(55);
  EXPECT_EQ(intentar("4321").estado, 200);
  EXPECT_EQ(intentar("0000").estado, 401);  // la lista empezó de nuevo
  EXPECT_EQ(intentar("4321").estado, 200);
}

TEST(Login, CuerposRarosCuentanComoPinVacio) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    int estado;
  } casos[] = {
      {"bueno", R"({"pin":"4321"})", 200},
      {"clave en mayúsculas", R"({"PIN":"4321"})", 200},
      {"basura detrás", R"({"pin":"4321"}xyz)", 200},
      {"número", R"({"pin":4321})", 401},
      {"sin cuerpo", "", 401},
      {"cortado por el tope", R"({"pin":"4321","x":")" + std::string(5000, 'a') + "\"}", 401},
  };
  for (const auto& c : casos) {
    vaciarIntentos();
    auto r = login(peticion("POST", "10.0.0.9", {}, c.cuerpo));
    EXPECT_EQ(r.estado, c.estado) << c.nombre;
  }
  vaciarIntentos();
  auto get = login(peticion("GET", "10.0.0.9"));
  EXPECT_EQ(get.estado, 405);
  EXPECT_EQ(get.cuerpo, "{\"error\":\"metodo\"}\n");
  EXPECT_EQ(cantidadIntentos(), 0u);  // un GET no cuenta como fallo
}

TEST(Login, LaCookieLlevaElToken) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  auto r = login(peticion("POST", "10.0.0.2", {}, R"({"pin":"4321"})"));
  ASSERT_EQ(r.estado, 200);
  std::string token = tokenValido();
  EXPECT_EQ(r.cuerpo, "{\"token\":\"" + token + "\"}\n");
  EXPECT_EQ(r.cabecera("Set-Cookie"), "vevodivuz=" + token + "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
}

TEST(Login, LaTablaDeFallosNoCreceSinLimite) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  // Las rechazadas no dejan entrada: la tabla crece solo con los PIN juzgados,
  // y pasadas 1024 direcciones se barren las que no fallaron en el último minuto.
  auto ip = [](int i) { return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256); };
  for (int i = 0; i < 3000; ++i) login(peticion("POST", ip(i)));
  EXPECT_EQ(cantidadIntentos(), 20u);
  std::size_t mayor = 0;
  for (int ventana = 0; ventana < 80; ++ventana) {
    reloj.avanzar(std::chrono::minutes(10));
    for (int i = 0; i < 25; ++i) login(peticion("POST", ip(10000 + ventana * 25 + i)));
    mayor = std::max(mayor, cantidadIntentos());
  }
  EXPECT_GT(mayor, 1000u);
  EXPECT_LE(mayor, 1024u + 20u);
}

TEST(Acceso, LocalYToken) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  std::string bueno = tokenValido();
  auto ips = ipsLocales();
  struct Caso {
    const char* nombre;
    std::string ip;
    Cabeceras cab;
    bool local, pasa;
  } casos[] = {
      {"bucle v4 con localhost", "127.0.0.1", {{"Host", "localhost:8765"}}, true, true},
      {"bucle v4 con IP", "127.0.0.1", {{"Host", "127.0.0.1:8765"}}, true, true},
      {"bucle v6", "::1", {{"Host", "[::1]:8765"}}, true, true},
      {"otro 127", "127.0.0.5", {{"Host", "LOCALHOST"}}, true, true},
      {"nombre ajeno hacia el bucle", "127.0.0.1", {{"Host", "malo.example:8765"}}, false, false},
      {"sin Host", "127.0.0.1", {}, false, false},
      {"zona", "fe80::1%eth0", {{"Host", "localhost"}}, false, false},
      {"tableta sin token", "10.0.0.2", {{"Host", "10.0.0.1:8765"}}, false, false},
      {"tableta con X-Token", "10.0.0.2", {{"X-Token", bueno}}, false, true},
      {"tableta con x-token en minúsculas", "10.0.0.2", {{"x-token", bueno}}, false, true},
      {"tableta con cookie", "10.0.0.2", {{"Cookie", "otra=1; vevodivuz=" + bueno}}, false, true},
      {"X-Token malo manda sobre la cookie", "10.0.0.2", {{"X-Token", "malo"}, {"Cookie", "vevodivuz=" + bueno}}, false, false},
      {"token de otro largo", "10.0.0.2", {{"X-Token", bueno + "0"}}, false, false},
  };
  for (const auto& c : casos) {
    auto p = peticion("GET", c.ip, c.cab);
    EXPECT_EQ(esLocal(p), c.local) << c.nombre;
    EXPECT_EQ(autorizado(p), c.pasa) << c.nombre;
  }
  if (!ips.empty()) {
    auto p = peticion("GET", "127.0.0.1", {{"Host", ips[0] + ":8765"}});
    EXPECT_TRUE(esLocal(p)) << "una dirección propia del PC";
  }
}

TEST(Acceso, UnPinNuevoAcabaConLosTokensViejos) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  std::string viejo = tokenValido();
  auto p = peticion("GET", "10.0.0.2", {{"X-Token", viejo}});
  EXPECT_TRUE(autorizado(p));
  ponerPinActual("9999");
  EXPECT_FALSE(autorizado(p));
  bool corrio = false;
  auto h = conAuth([&](const Peticion&) {
    corrio = true;
    return jsonResp(200, mapa({}));
  });
  auto r = h(p);
  EXPECT_EQ(r.estado, 401);
  EXPECT_EQ(r.cuerpo, "{\"error\":\"sin_autorizar\"}\n");
  EXPECT_FALSE(corrio);
}

TEST(Login, ElPresupuestoDeLaRedYLosVecinosDeUnaIPv6) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  std::vector<std::string> avisos;
  ponerAvisoConsola([&](std::string_view l) { avisos.emplace_back(l); });
  auto intentar = [&](const std::string& ip, const std::string& pin) {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}")).estado;
  };

  // Un /64 es un solo cliente, con zona o sin ella; otro /64 es otro cliente.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(intentar("2001:db8:0:1::" + std::to_string(i), "0000"), 401);
  EXPECT_EQ(intentar("2001:db8:0:1:ffff::9", "4321"), 429);
  EXPECT_EQ(intentar("2001:db8:0:2::1", "4321"), 200);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(intentar("fe80::" + std::to_string(i) + "%eth0", "0000"), 401);
  EXPECT_EQ(intentar("fe80::77%eth0", "4321"), 429);
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_NE(avisos[0].find("Demasiados PIN incorrectos desde 2001:db8:0:1:ffff::9 (5 en el último minuto)"), std::string::npos) << avisos[0];

  // 1000 PIN desde 200 direcciones: se juzgan 20 en 10 minutos y el resto recibe 429, el bueno también.
  vaciarIntentos();
  avisos.clear();
  std::map<int, int> estados;
  for (int i = 0; i < 1000; ++i) ++estados[intentar("10.5." + std::to_string(i % 200 / 100) + "." + std::to_string(i % 100), "0000")];
  EXPECT_EQ(estados[401], 20);
  EXPECT_EQ(estados[429], 980);
  EXPECT_EQ(intentar("10.6.0.1", "4321"), 429);
  ASSERT_EQ(avisos.size(), 1u) << "una línea por racha";
  EXPECT_NE(avisos[0].find("Demasiados PIN incorrectos desde la red (20 en 10 minutos"), std::string::npos) << avisos[0];
  EXPECT_NE(avisos[0].find(fechaHoraLocal().substr(0, 10)), std::string::npos) << "lleva la fecha";
  // La ventana corre: el fallo más viejo sale a los 10 minutos y entra uno nuevo.
  reloj.avanzar(std::chrono::minutes(10));
  EXPECT_EQ(intentar("10.6.0.1", "4321"), 200);
  ponerAvisoConsola(nullptr);
}

TEST(Login, ElCodigoDelQrValeUnaVezYDiezMinutos) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  auto intentar = [&](const std::string& ip, const std::string& pin) {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}")).estado;
  };
  auto c = codigoEmparejamiento();
  ASSERT_TRUE(c);
  EXPECT_EQ(intentar("10.0.0.2", c->codigo), 200);
  EXPECT_EQ(intentar("10.0.0.3", c->codigo), 401) << "ya emparejó una tableta";
  auto nuevo = codigoEmparejamiento();
  ASSERT_TRUE(nuevo);
  EXPECT_NE(nuevo->codigo, c->codigo) << "el usado se renueva";
  reloj.avanzar(std::chrono::minutes(10));
  EXPECT_EQ(intentar("10.0.0.4", nuevo->codigo), 401) << "vencido";
  EXPECT_EQ(intentar("10.0.0.4", "4321"), 200) << "el PIN sigue valiendo";
  // Un código equivocado cuenta como un PIN equivocado.
  auto vigente = codigoEmparejamiento();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(intentar("10.0.0.5", std::string(32, 'a')), 401);
  EXPECT_EQ(intentar("10.0.0.5", vigente->codigo), 429);
}
