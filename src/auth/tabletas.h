#pragma once
// Las tabletas emparejadas: un token al azar por tableta, del que el programa
// guarda solo el resumen, en "tabletas.json" junto a config.json.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace zv {

struct Tableta {
  std::string resumen;  // SHA-256 del token, 64 hex
  std::string nombre;
  std::string direccion;
  std::int64_t primeraMs = 0, ultimaMs = 0;  // ms desde 1970
  // Nació de un token antiguo y aún no ha vuelto con el suyo.
  bool migrada = false;

  std::string id() const { return resumen.substr(0, 16); }
};

struct RegistroTabletas {
  std::vector<Tableta> tabletas;
  // Hasta cuándo vale el token antiguo, el mismo en todas; 0: ya no vale.
  std::int64_t antiguoHastaMs = 0;
};

// El archivo, de ida y vuelta. Leer rechaza lo que no tenga la forma.
Resultado<RegistroTabletas> textoATabletas(std::string_view texto);
std::string tabletasATexto(const RegistroTabletas& r);

// Reloj de pared en ms desde 1970; las pruebas lo sustituyen.
using RelojPared = std::function<std::int64_t()>;
void ponerRelojTabletas(RelojPared reloj);

// Al arrancar, con cfgDir ya puesto. `habiaSecreto`: si el programa ya había
// corrido en esta carpeta; sin archivo de tabletas, el token antiguo vale 30 días
// más. Devuelve un aviso para la consola si el archivo no se pudo leer.
std::optional<std::string> cargarTabletas(bool habiaSecreto);

// Un token nuevo para una tableta recién emparejada; nada si falla el azar.
std::optional<std::string> emparejarTableta(std::string nombre, std::string direccion);
// Lo mismo para una tableta que llegó con el token antiguo; sustituye al que se
// le dio antes con ese nombre y dirección y no llegó a usar.
std::optional<std::string> migrarTableta(std::string nombre, std::string direccion);
// El id de la tableta de ese token; nada si no es de ninguna o caducó.
std::optional<std::string> tabletaDeToken(std::string_view token);
bool antiguoVigente();
// Anota que la tableta volvió (hora y dirección); se guarda en el archivo de vez en cuando.
void notarUso(const std::string& id, const std::string& direccion);
bool desconectarTableta(const std::string& id);
// Todas fuera, también el token antiguo.
void desconectarTodas();
// Las tabletas para la página, la vista más reciente primero.
Json listaTabletas(const std::string& idActual);

// "iPad", "iPhone", "Android", "Chrome en Windows"... a partir del User-Agent.
std::string nombreDesdeNavegador(std::string_view userAgent);

}  // namespace zv
