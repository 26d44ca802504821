#pragma once
// Lo que comparten los objetivos de libFuzzer: una carpeta de ajustes de usar y
// tirar, un PC y un servicio del tiempo falsos, y comprobaciones que abortan.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/rutas.h"
#include "auth/auth.h"
#include "base/json.h"
#include "config/config.h"
#include "pc/control.h"
#include "weather/clima.h"

// Una propiedad que no se cumple es un fallo igual que un acceso fuera de límites.
#define EXIGIR(cond)                                                                  \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "No se cumple: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

namespace fuzz {

inline bool esJson(std::string_view texto) {
  try {
    (void)zv::Json::parse(texto);
    return true;
  } catch (...) {
    return false;
  }
}

// El pronóstico que da el servicio falso a quien no pase el suyo.
inline const char* kPronostico =
    R"({"current":{"temperature_2m":21.5,"relative_humidity_2m":80,"weather_code":3,"wind_speed_10m":7.2},)"
    R"("hourly":{"time":["2024-06-01T14:00","2024-06-01T15:00","2024-06-01T16:00"],)"
    R"("temperature_2m":[22.1,22.8,21.9],"weather_code":[3,61,80]},)"
    R"("daily":{"temperature_2m_max":[24.3],"temperature_2m_min":[15.1],"precipitation_probability_max":[70]}})";

// 2024-06-01 14:35 en Bogotá.
inline std::chrono::system_clock::time_point ahoraFijo() {
  using namespace std::chrono;
  return sys_days{year{2024} / June / 1} + hours{19} + minutes{35};
}

// Carpeta de ajustes en memoria (los guardados hacen fsync) que se borra al salir.
inline void prepararCarpeta() {
  static std::string carpeta;
  if (!carpeta.empty()) return;
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string plantilla = base + "/zv-fuzz-XXXXXX";
  if (!::mkdtemp(plantilla.data())) std::abort();
  carpeta = plantilla;
  zv::cfgDir = carpeta;
  ::setenv("HOME", carpeta.c_str(), 1);  // las búsquedas de programas miran aquí
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  });
}

// Todo lo de fuera cambiado por falsos: nada arranca procesos ni sale a la red.
inline void prepararEntorno() {
  prepararCarpeta();
  std::cout.rdbuf(nullptr);  // los avisos de arranque no ensucian la salida
  auto& f = zv::funcionesPC();
  f.iniciarProceso = [](const zv::Arranque&) -> std::optional<zv::FalloArranque> { return std::nullopt; };
  f.comandoApp = [](int) -> zv::Error { return std::nullopt; };
  f.pulsarTecla = [](std::uint8_t, std::uint32_t) -> zv::Error { return std::nullopt; };
  f.esperar = [](std::chrono::milliseconds) {};
  zv::ponerFuenteClima({[](const zv::PedidoHttps&) {
                          zv::ResultadoHttps r;
                          r.cuerpo = kPronostico;
                          return r;
                        },
                        ahoraFijo});
  zv::secreto = "secreto-de-las-pruebas-de-fuzzing";
  zv::ponerPinActual("4321");
  zv::conectarGuardado();
}

// Ajustes de fábrica con una escena que lleva accesos, para que "boton" encuentre algo.
inline zv::Config configBase() {
  zv::Config c = zv::configDefecto();
  auto ws = *c.Widgets;
  zv::Widget escena;
  escena.ID = "escena-1";
  escena.Tipo = "escena";
  escena.Nombre = "Escena";
  escena.Opciones = zv::mapaLibre(zv::Json::parse(
      R"({"extras":[{"id":"caja-1","tipo":"acceso","tipo_acceso":"url","nombre":"Web","target":"https://example.org"},)"
      R"({"id":"caja-2","tipo":"acceso","tipo_acceso":"programa","nombre":"Editor","buscar":["editor.exe",3,"otro"]},)"
      R"({"id":"caja-3","tipo":"acceso","tipo_acceso":"carpeta","target":"~/Documentos"}]})"));
  ws.push_back(std::move(escena));
  c.Widgets = std::make_shared<const std::vector<zv::Widget>>(std::move(ws));
  return c;
}

}  // namespace fuzz
