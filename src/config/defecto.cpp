/*
 * Builds the factory settings: a list of accesses is laid out as widgets on a grid of 16 columns
 * by 11 rows, and configDefecto puts them in a complete record. normalizar also uses the layout on
 * its own, with the buttons of a file that has no widgets.
 */
#include "config/config.h"

namespace zv {

// Values go by position, in the field order of Boton. The "programa" entries leave Target empty
// and list executable names in Buscar; "url" and "carpeta" use Target.
std::vector<Boton> accesosDefecto() {
  return {
      {"ovm", "Orvel Mosaic", "OVM", "#f7cb01", "programa", "", {"OrvelMosaic.exe", "Orvel Mosaic Pro.exe", "Orvel Mosaic.exe"}, {}},
      {"vintrel", "Vintrel", "VN", "#a855f7", "url", "https://www.elzunel.com/vintrel", {}, {}},
      {"divevuz", "Zunel Divevuz", "TV", "#38bdf8", "url", "https://www.elzunel.com/divevuz", {}, {}},
      {"kelvra", "Kelvra Pro", "?", "#8b5cf6", "url", "https://www.elzunel.com/kelvra-pro", {}, {}},
      {"zunel", "EL ZUNEL", "Z", "#f7cb01", "url", "https://www.elzunel.com/", {}, {}},
      {"carpetas", "Carpetas", "C", "#60a5fa", "carpeta", "%USERPROFILE%", {}, {}},
      {"navegador", "Navegador", "W", "#4ade80", "programa", "", {"chrome.exe", "brave.exe", "firefox.exe", "msedge.exe"}, {}},
      {"ajustes", "Ajustes", "A", "#cbd5e1", "ajustes", "", {}, {}},
  };
}

namespace {

// Sets Visible, which is false by default in Widget. opciones is stored as given, so callers build
// it with mapa to keep its keys in byte order.
Widget widget(std::string id, std::string tipo, std::string nombre, std::int64_t x, std::int64_t y, std::int64_t w,
               std::int64_t h, Json opciones = Json()) {
  Widget r;
  r.ID = std::move(id);
  r.Tipo = std::move(tipo);
  r.Nombre = std::move(nombre);
  r.Visible = true;
  r.X = x;
  r.Y = y;
  r.W = w;
  r.H = h;
  r.Opciones = std::move(opciones);
  return r;
}

}  // namespace

std::vector<Widget> widgetsDefecto(const std::vector<Boton>& accesos) {
  std::vector<Widget> r;
  r.push_back(widget("hora-clima", "hora_clima", "Hora y clima", 0, 0, 4, 8,
                      mapa({{"formato24", false}, {"mostrar_fecha", true}, {"mostrar_clima", true}})));
  r.push_back(widget("estado", "estado", "Estado del PC", 4, 0, 12, 3,
                      mapa({{"estilo", "barras"}, {"cpu", true}, {"ram", true}, {"disco", true}, {"wifi", true}})));
  for (std::size_t i = 0; i < accesos.size(); ++i) {
    const Boton& b = accesos[i];
    auto n = static_cast<std::int64_t>(i);
    // Four per row, each 3 by 2 cells, starting at column 4 and row 3. Index 5 gives x = 4 + 3 * 1
    // = 7 and y = 3 + 2 * 1 = 5; the eight factory accesses fill rows 3 to 6.
    Widget w = widget("acceso-" + b.ID, "acceso", b.Nombre, 4 + 3 * (n % 4), 3 + 2 * (n / 4), 3, 2);
    w.Icono = b.Icono;
    w.Color = b.Color;
    w.TipoAcceso = b.Tipo;
    w.Target = b.Target;
    w.Buscar = b.Buscar;
    w.Args = b.Args;
    r.push_back(std::move(w));
  }
  r.push_back(widget("multimedia", "multimedia", "Multimedia", 0, 8, 10, 3, mapa({{"volumen", true}, {"silencio", true}})));
  r.push_back(widget("acciones", "acciones", "Acciones rápidas", 10, 8, 6, 3,
                      mapa({{"acciones", Json::array({"bloquear", "captura", "pantalla"})}})));
  return r;
}

// normalizar repeats these values for missing fields, so a change here needs the same change
// there.
Config configDefecto() {
  Config c;
  c.Puerto = kPuertoDefecto;
  c.Titulo = "ZUNEL VIZI";
  c.Tema = "zunel";
  c.MantenerPantalla = true;
  c.Columnas = 16;
  c.Filas = 11;
  c.Ciudad = "San Antonio de Prado";
  c.Lat = 6.1847;
  c.Lon = -75.6573;
  c.Widgets = std::make_shared<const std::vector<Widget>>(widgetsDefecto(accesosDefecto()));
  return c;
}

}  // namespace zv
