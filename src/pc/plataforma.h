#pragma once
// Todo lo que depende del sistema operativo, con una implementación por sistema
// (plataforma_linux.cpp, plataforma_windows.cpp). El resto del programa es portable.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/control.h"

namespace zv {

// --- Consola y proceso ---
void prepararConsola();          // la consola muestra UTF-8
std::string textoErrorSistema(int codigo);  // en UTF-8, como lo dice el sistema
std::string rutaEjecutable();    // vacío si no se puede saber
std::string carpetaActual();     // vacío si no se puede saber
std::string carpetaDe(std::string_view ruta);
std::string unirRuta(std::string_view carpeta, std::string_view nombre);

// --- Archivos ---
enum class Lectura { ok, noExiste, error };
Lectura leerArchivo(const std::string& ruta, std::string& contenido, std::string& error);
bool existeArchivo(const std::string& ruta);
// Escribe entero o nada: temporal en la misma carpeta, volcado a disco y
// renombrado encima. `permisos` solo cuenta si el archivo es nuevo. Devuelve
// el texto del error, vacío si fue bien.
std::string escribirArchivoAtomico(const std::string& ruta, std::string_view datos, unsigned permisos);

// --- Criptografía ---
bool bytesAleatorios(std::uint8_t* destino, std::size_t n);
std::array<std::uint8_t, 32> sha256(std::string_view datos);

// --- Red ---
// Direcciones IPv4 propias del PC, en el orden del sistema, sin las de bucle local.
std::vector<std::string> ipsLocales();
// Opciones del socket de escucha antes de enlazarlo: un segundo programa en el
// mismo puerto debe fallar.
void prepararSocketEscucha(std::intptr_t socketNativo);

// --- Control del PC ---
// Las cinco operaciones que usan "/api/accion" y "/api/estado".
Resultado ejecutarBoton(const Boton& b);
Resultado accionRapida(std::string_view valor);
Error teclaMedia(std::string_view valor);
Error ajustarVolumen(std::int64_t nivel);
Json leerEstadoPC();

// Sus ayudantes.
std::string buscarPrograma(const std::vector<std::string>& nombres);
Error abrirConShell(const std::string& target);
double cpuPorcentaje();
std::string variableEntorno(const std::string& nombre);  // vacía si no existe
FuncionesPC funcionesDelSistema();  // las de este sistema, sin `esperar`

}  // namespace zv
