#pragma once
// Datos compartidos por las pruebas del tiempo.
#include <chrono>
#include <string>

#include "config/config.h"

// Un momento dado en la hora de pared de Bogotá (UTC − 5), en marzo de 2025.
inline std::chrono::system_clock::time_point enBogota(int dia, int hora, int minuto, int segundo = 0) {
  using namespace std::chrono;
  return sys_days{year{2025} / March / dia} + hours{hora + 5} + minutes{minuto} + seconds{segundo};
}

// Una respuesta del servicio y el objeto que da a las 14:35 de Bogotá del 14 de marzo.
inline constexpr const char* kRespuestaServicio = R"({
  "latitude": 6.1875, "longitude": -75.625, "timezone": "America/Bogota",
  "current": {"time": "2025-03-14T14:30", "temperature_2m": 24.3, "relative_humidity_2m": 61,
              "weather_code": 3, "wind_speed_10m": 7.9},
  "hourly": {"time": ["2025-03-14T13:00", "2025-03-14T14:00", "2025-03-14T15:00"],
             "temperature_2m": [24.8, 24.1, null], "weather_code": [2, 61, 80]},
  "daily": {"time": ["2025-03-14", "2025-03-15"], "temperature_2m_max": [26.5, 27],
            "temperature_2m_min": [15.25, 16], "precipitation_probability_max": [80, 45]}
})";

inline constexpr const char* kObjetoEsperado =
    R"({"ciudad":"Envigado","codigo":3,"descripcion":"Nublado","horas":[)"
    R"({"codigo":61,"hora":"2 p. m.","temp":24.1},{"codigo":80,"hora":"3 p. m.","temp":0}],)"
    R"("humedad":61,"lluvia":80,"max":26.5,"min":15.25,"temp":24.3,"viento":7.9})";

inline const std::string kSinConexion = "{\"error\":\"sin_clima\",\"mensaje\":\"Sin conexión para el clima.\"}\n";
inline const std::string kIlegible = "{\"error\":\"sin_clima\",\"mensaje\":\"No se pudo leer el clima.\"}\n";

inline void ponerLugar(std::string ciudad, double lat, double lon) {
  zv::instalarConfig([&](const zv::Config& actual) {
    zv::Config c = actual;
    c.Ciudad = ciudad;
    c.Lat = lat;
    c.Lon = lon;
    return c;
  });
}

// Ajustes de fábrica con el lugar de las respuestas de arriba.
inline void lugarDePrueba() {
  zv::instalarConfig([](const zv::Config&) { return zv::configDefecto(); });
  ponerLugar("Envigado", 6.1847, -75.6573);
}
