#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comun.h"
#include "app/identidad.h"
#include "app/rutas.h"
#include "http/servidor.h"
#include "sistema/sistema.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

Peticion pedirQuien(std::string ip, std::string token = {}) {
  Peticion p;
  p.metodo = "GET";
  p.ruta = "/api/quien";
  p.ipRemota = std::move(ip);
  p.cabeceras = {{"Host", "localhost:8765"}};
  if (!token.empty()) p.cabeceras.emplace_back("X-Token", token);
  return p;
}

}  // namespace

TEST(Identidad, LaFirmaSinTokenSoloParaElPropioPC) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  ponerNombreLocal([] { return std::string("salon.local"); });
  Rutas rutas = construirRutas(8765);
  std::string instancia;
  for (const char* ip : {"127.0.0.1", "::1"}) {
    auto r = rutas.atender(pedirQuien(ip));
    EXPECT_EQ(r.estado, 200) << ip;
    Json j;
    ASSERT_TRUE(prueba::leerJsonEn(r.cuerpo, j));
    EXPECT_EQ(j["nombre"], "ZUNEL Vizi");
    EXPECT_EQ(j["version"], "0.12.2");
    EXPECT_EQ(j["direccion_red"], "http://salon.local:8765");
    instancia = j["instancia"].get<std::string>();
    EXPECT_EQ(instancia.size(), 32u);
    EXPECT_EQ(r.cabecera("Access-Control-Allow-Origin"), "");
  }
  EXPECT_EQ(rutas.atender(pedirQuien("192.168.1.50")).estado, 401);
  EXPECT_EQ(rutas.atender(pedirQuien("192.168.1.50", "no-es-un-token")).estado, 401);

  // Desde la página del panel en una IP de este PC, sin token: solo la instancia, y solo a ese origen.
  auto ips = ipsLocales();
  if (!ips.empty()) {
    Peticion p = pedirQuien("192.168.1.50");
    p.cabeceras = Cabeceras{{"Host", "salon.local:8765"}, {"Origin", "http://" + ips[0] + ":8765"}};
    auto r = rutas.atender(p);
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, "{\"instancia\":\"" + instancia + "\"}\n");
    EXPECT_EQ(r.cabecera("Access-Control-Allow-Origin"), "http://" + ips[0] + ":8765");
    EXPECT_EQ(r.cabecera("Vary"), "Origin");
  }
  Peticion ajena = pedirQuien("192.168.1.50");
  ajena.cabeceras = Cabeceras{{"Host", "salon.local:8765"}, {"Origin", "http://ejemplo.com"}};
  auto r = rutas.atender(ajena);
  EXPECT_EQ(r.estado, 401);
  EXPECT_EQ(r.cabecera("Access-Control-Allow-Origin"), "");
  ponerNombreLocal({});
}

TEST(Identidad, ReconoceAOtraCopiaEnSuPuertoYANadieMas) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  Servidor servidor;
  ASSERT_EQ(servidor.escuchar(0), std::nullopt);
  Rutas rutas = construirRutas(servidor.puerto());
  std::thread hilo([&] { servidor.servir([&rutas](const Peticion& r) { return rutas.atender(r); }); });
  EXPECT_TRUE(contestaZunelVizi(servidor.puerto()));
  servidor.parar();
  hilo.join();
  // Cerrado el puerto, la respuesta llega en el acto.
  auto antes = std::chrono::steady_clock::now();
  EXPECT_FALSE(contestaZunelVizi(servidor.puerto()));
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(1));
  for (std::int64_t p : {0, -1, 70000}) EXPECT_FALSE(contestaZunelVizi(p)) << p;
}
