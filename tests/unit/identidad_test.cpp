#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comun.h"
#include "app/identidad.h"
#include "app/rutas.h"
#include "http/servidor.h"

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
  Rutas rutas = construirRutas(8765);
  for (const char* ip : {"127.0.0.1", "::1"}) {
    auto r = rutas.atender(pedirQuien(ip));
    EXPECT_EQ(r.estado, 200) << ip;
    EXPECT_EQ(r.cuerpo, "{\"nombre\":\"ZUNEL Vizi\",\"version\":\"0.12.2\"}\n") << ip;
  }
  EXPECT_EQ(rutas.atender(pedirQuien("192.168.1.50")).estado, 401);
  EXPECT_EQ(rutas.atender(pedirQuien("192.168.1.50", "no-es-un-token")).estado, 401);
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
