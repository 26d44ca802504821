#pragma once
// Los servicios del sistema operativo que usa el resto del programa, con una
// implementación por sistema (sistema_linux.cpp, sistema_windows.cpp).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zv {

// --- Consola y proceso ---
void prepararConsola();                     // la consola muestra UTF-8
std::string textoErrorSistema(int codigo);  // en UTF-8, como lo dice el sistema
std::string rutaEjecutable();               // vacío si no se puede saber
std::string carpetaActual();                // vacío si no se puede saber
std::string carpetaDe(std::string_view ruta);
std::string unirRuta(std::string_view carpeta, std::string_view nombre);
std::string variableEntorno(const std::string& nombre);  // vacía si no existe
// Una línea en la consola, entera aunque escriban varios hilos a la vez.
void escribirLineaConsola(std::string_view linea);
// "16/12/2026 10:02:03" en la hora del PC.
std::string fechaHoraLocal();
// Devuelve al sistema la memoria libre que el montón del proceso aún retiene
// (tras una avalancha de conexiones). Puede tardar: no desde un hilo de E/S.
void devolverMemoria();
// Al arrancar: un montón por hilo de E/S y no uno por hilo. Los hilos que casi no
// piden memoria comparten, y cada montón que no nace es memoria que no se ensucia.
void prepararMontones(std::size_t hilosES);

// --- Archivos ---
enum class Lectura { ok, noExiste, error };
Lectura leerArchivo(const std::string& ruta, std::string& contenido, std::string& error);
bool existeArchivo(const std::string& ruta);
// Escribe entero o nada: temporal en la misma carpeta, volcado a disco y
// renombrado encima. `permisos` solo cuenta si el archivo es nuevo.
Error escribirArchivoAtomico(const std::string& ruta, std::string_view datos, unsigned permisos);
// Borra los temporales de `ruta` que dejó un guardado cortado (el proceso que
// los escribía ya no existe). Solo al arrancar, antes de escribir `ruta`.
std::size_t borrarTemporalesHuerfanos(const std::string& ruta);
// El proceso dueño de un temporal por lo que sigue a ".tmp-" ("<pid>-..."); 0 si no se sabe.
inline unsigned long pidDeTemporal(std::string_view resto) {
  auto guion = resto.find('-');
  if (guion == std::string_view::npos || guion == 0 || guion > 9) return 0;
  unsigned long pid = 0;
  for (char c : resto.substr(0, guion)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<unsigned long>(c - '0');
  }
  return pid;
}

// --- Azar y resumen ---
bool bytesAleatorios(std::uint8_t* destino, std::size_t n);
std::array<std::uint8_t, 32> sha256(std::string_view datos);

// --- Red ---
// Una dirección de una interfaz activa tal como la da el sistema; la da cada
// sistema y la parte común la convierte en texto.
struct DireccionCruda {
  bool interfazBucle = false;
  std::size_t largo = 0;  // 4: IPv4, 16: IPv6
  std::array<std::uint8_t, 16> bytes{};
};
std::vector<DireccionCruda> direccionesCrudas();
// Direcciones IPv4 propias del PC, en el orden del sistema, sin las de bucle local.
std::vector<std::string> ipsLocales();
// Todas las direcciones IPv4 e IPv6 del PC, sin zona, bucle local incluido.
std::vector<std::string> direccionesPropias();
// El nombre del equipo en la red, sin dominio; vacío si no se puede saber.
std::string nombreEquipo();
// Opciones del socket de escucha antes de enlazarlo: un segundo programa en el
// mismo puerto debe fallar.
void prepararSocketEscucha(std::intptr_t socketNativo);
// Sube el límite de descriptores abiertos todo lo que el sistema deja y
// devuelve cuántos puede tener abiertos el proceso.
std::size_t subirLimiteDescriptores();

}  // namespace zv
