#pragma once
// El registro de ajustes, config.json y el candado que los guarda.
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/version.h"

namespace zv {

struct Boton {
  std::string ID, Nombre, Icono, Color, Tipo, Target;
  std::vector<std::string> Buscar, Args;
};

struct Widget {
  std::string ID, Tipo, Nombre, Forma;
  bool Visible = false;
  std::int64_t X = 0, Y = 0, W = 0, H = 0;
  std::string Icono, Color, TipoAcceso, Target;
  std::vector<std::string> Buscar, Args;
  Json Opciones;  // objeto con las claves en orden de bytes, o null
};

// La lista de widgets nunca se cambia en su sitio: un cambio instala otra.
using ListaWidgets = std::shared_ptr<const std::vector<Widget>>;

struct Config {
  std::int64_t Puerto = 0;
  std::string PIN, Titulo, Tema, Acento;
  bool BarraLateral = false;
  std::string Orientacion, FondoImagen;
  bool MantenerPantalla = true;  // sin la clave (archivos de antes) también
  bool AbrirAlIniciar = false;   // arrancar en segundo plano al iniciar sesión en el PC
  std::string NombreRed;         // el de NOMBRE.local; vacío: el nombre del PC
  std::int64_t Columnas = 0, Filas = 0;
  std::string Ciudad;
  double Lat = 0, Lon = 0;
  ListaWidgets Widgets = std::make_shared<const std::vector<Widget>>();
  std::vector<Boton> Botones;
};

inline constexpr std::int64_t kPuertoDefecto = 8765;

// Estado del proceso.
extern Config cfg;
extern std::shared_mutex cfgMu;
extern std::string cfgDir;

// Codificación con las reglas de config.json (orden de campos, vacíos opcionales fuera).
Json widgetAJson(const Widget& w);
Json configAJson(const Config& c);
// Decodifica un registro; false si algún campo tenía un tipo equivocado.
bool jsonAConfig(const Json& j, Config& c, std::string* claveFallo = nullptr);
Resultado<Config> textoAConfig(std::string_view texto);

// Lo que una tableta puede escribir: cuatro cifras del 0 al 9, o nada.
bool pinFijoValido(std::string_view pin);
// 0 es el de fábrica; lo demás, de 1 a 65535.
bool puertoValido(std::int64_t puerto);
// El nombre que el PC anuncia en la red, sin ".local": `nombre_red` o el del
// equipo, saneado; "zunel-vizi" si ninguno deja letras ni cifras.
std::string nombreRedDe(const Config& c);

std::string rutaConfig();
void cargarConfig();
void cargarArchivoConfig();  // la parte de cargarConfig que lee `cfgDir`
void normalizar(Config& c);
Error guardarConfig();

// Instala un registro completo bajo el candado de escritura: `hacer` recibe el
// registro en vigor y devuelve el que lo sustituye.
void instalarConfig(const std::function<Config(const Config& actual)>& hacer);
// Se llama tras cada instalación, ya sin el candado; se pone una vez, antes de atender.
void alInstalarConfig(std::function<void()> aviso);
// El registro en vigor y, si se pide, su número: cambia con cada instalación.
Config copiaConfig(std::uint64_t* generacion = nullptr);
std::uint64_t generacionConfig();

// Datos de fábrica.
std::vector<Boton> accesosDefecto();
std::vector<Widget> widgetsDefecto(const std::vector<Boton>& accesos);
Config configDefecto();

}  // namespace zv
