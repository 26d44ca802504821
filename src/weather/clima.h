#pragma once
// El tiempo para el panel: pronóstico de Open-Meteo reducido, en español, guardado 15 minutos.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.h"
#include "base/json.h"
#include "sistema/https.h"

namespace zv {

// Caché: el último objeto de respuesta y el momento en que se guardó. Un objeto
// guardado no se toca nunca: quien lo lee se queda con su puntero.
extern std::mutex muClima;
extern std::shared_ptr<const Json> climaJSON;  // nulo: no hay nada guardado
extern std::chrono::system_clock::time_point climaHora;

// Un guardado de ajustes la vacía: el lugar pudo cambiar.
void vaciarCacheClima();

inline constexpr std::chrono::minutes kVidaClima{15};
inline constexpr std::chrono::milliseconds kPlazoClima{8000};
inline constexpr std::size_t kTopeClima = 1 << 20;

struct Pronostico {
  struct {
    double Temp = 0, Humedad = 0;
    std::int64_t Code = 0;
    double Viento = 0;
  } Current;
  struct {
    std::vector<std::string> Time;
    std::vector<double> Temp;
    std::vector<std::int64_t> Code;
  } Hourly;
  struct {
    std::vector<double> Max, Min, Lluvia;
  } Daily;
};

// Lo que el manejador toma de fuera: la red y el reloj. Las pruebas ponen los suyos.
struct FuenteClima {
  std::function<ResultadoHttps(const PedidoHttps&)> pedir;
  std::function<std::chrono::system_clock::time_point()> ahora;
};
FuenteClima fuenteClimaReal();
void ponerFuenteClima(FuenteClima f);

std::string urlClima(double lat, double lon);
bool decodificarPronostico(std::string_view texto, Pronostico& p);
std::string descripcionClima(std::int64_t codigo);
Json horasClima(const Pronostico& p, std::chrono::system_clock::time_point ahora);
Json objetoClima(const Pronostico& p, const std::string& ciudad, std::chrono::system_clock::time_point ahora);

// Se llama con cada pronóstico nuevo que entra en la caché; se pone una vez, antes de atender.
void alGuardarClima(std::function<void(const Json&)> aviso);

Respuesta clima(const Peticion& r);

}  // namespace zv
