#include "config/config.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>

#include "base/dns.h"
#include "sistema/sistema.h"

namespace zv {

// Read it with cfgMu held, and replace it through instalarConfig so that its number changes too.
Config cfg;
std::shared_mutex cfgMu;
std::string cfgDir;

namespace {

// Cada registro instalado lleva un número; un guardado más viejo que el último
// escrito no pisa el archivo.
std::atomic<std::uint64_t> generacion{0};  // cambia solo bajo el candado de escritura
// Lets one save at a time reach the file and protects generacionEscrita, the number of the last
// record written.
std::mutex muArchivo;
std::uint64_t generacionEscrita = 0;

Json listaTextos(const std::vector<std::string>& v) {
  Json r = Json::array();
  for (const auto& s : v) r.push_back(s);
  return r;
}

void ponerSiNoVacio(Json& o, const char* clave, const std::string& v) {
  if (!v.empty()) o[clave] = v;
}

void ponerListaSiNoVacia(Json& o, const char* clave, const std::vector<std::string>& v) {
  if (!v.empty()) o[clave] = listaTextos(v);
}

Json botonAJson(const Boton& b) {
  Json o = Json::object();
  o["id"] = b.ID;
  o["nombre"] = b.Nombre;
  o["icono"] = b.Icono;
  o["color"] = b.Color;
  o["tipo"] = b.Tipo;
  o["target"] = b.Target;
  ponerListaSiNoVacia(o, "buscar", b.Buscar);
  ponerListaSiNoVacia(o, "args", b.Args);
  return o;
}

bool jsonABoton(const Json& j, Boton& b) {
  Decodificador d(j);
  d.texto("id", b.ID);
  d.texto("nombre", b.Nombre);
  d.texto("icono", b.Icono);
  d.texto("color", b.Color);
  d.texto("tipo", b.Tipo);
  d.texto("target", b.Target);
  d.textos("buscar", b.Buscar);
  d.textos("args", b.Args);
  return d.ok();
}

bool jsonAWidget(const Json& j, Widget& w) {
  Decodificador d(j);
  d.texto("id", w.ID);
  d.texto("tipo", w.Tipo);
  d.texto("nombre", w.Nombre);
  d.texto("forma", w.Forma);
  d.logico("visible", w.Visible);
  d.entero("x", w.X);
  d.entero("y", w.Y);
  d.entero("w", w.W);
  d.entero("h", w.H);
  d.texto("icono", w.Icono);
  d.texto("color", w.Color);
  d.texto("tipo_acceso", w.TipoAcceso);
  d.texto("target", w.Target);
  d.textos("buscar", w.Buscar);
  d.textos("args", w.Args);
  d.objetoLibre("opciones", w.Opciones);
  return d.ok();
}

// Null elements and those that fail stay in the list, in their place. A failure is recorded under
// the list's key, so the error text names "widgets" and not the inner field.
template <class T, class F>
bool decodificarLista(Decodificador& d, std::string_view clave, std::vector<T>& destino, F uno) {
  const Json* v = d.miembro(clave);
  if (!v || v->is_null()) return true;
  if (!v->is_array()) {
    d.fallo(clave);
    return false;
  }
  bool bien = true;
  for (const auto& e : *v) {
    T t;
    if (!e.is_null() && !uno(e, t)) bien = false;
    destino.push_back(std::move(t));
  }
  if (!bien) d.fallo(clave);
  return bien;
}

}  // namespace

// The order of these assignments is the order of the keys in the file. Position and visible are
// written even when 0 or false.
Json widgetAJson(const Widget& w) {
  Json o = Json::object();
  o["id"] = w.ID;
  o["tipo"] = w.Tipo;
  o["nombre"] = w.Nombre;
  ponerSiNoVacio(o, "forma", w.Forma);
  o["visible"] = w.Visible;
  o["x"] = w.X;
  o["y"] = w.Y;
  o["w"] = w.W;
  o["h"] = w.H;
  ponerSiNoVacio(o, "icono", w.Icono);
  ponerSiNoVacio(o, "color", w.Color);
  ponerSiNoVacio(o, "tipo_acceso", w.TipoAcceso);
  ponerSiNoVacio(o, "target", w.Target);
  ponerListaSiNoVacia(o, "buscar", w.Buscar);
  ponerListaSiNoVacia(o, "args", w.Args);
  if (w.Opciones.is_object() && !w.Opciones.empty()) o["opciones"] = w.Opciones;
  return o;
}

Json configAJson(const Config& c) {
  Json o = Json::object();
  o["puerto"] = c.Puerto;
  o["pin"] = c.PIN;
  o["titulo"] = c.Titulo;
  o["tema"] = c.Tema;
  ponerSiNoVacio(o, "acento", c.Acento);
  o["barra_lateral"] = c.BarraLateral;
  ponerSiNoVacio(o, "orientacion", c.Orientacion);
  ponerSiNoVacio(o, "fondo_imagen", c.FondoImagen);
  o["mantener_pantalla"] = c.MantenerPantalla;
  o["abrir_al_iniciar"] = c.AbrirAlIniciar;
  ponerSiNoVacio(o, "nombre_red", c.NombreRed);
  o["columnas"] = c.Columnas;
  o["filas"] = c.Filas;
  o["ciudad"] = c.Ciudad;
  o["lat"] = c.Lat;
  o["lon"] = c.Lon;
  Json ws = Json::array();
  if (c.Widgets)
    for (const auto& w : *c.Widgets) ws.push_back(widgetAJson(w));
  o["widgets"] = std::move(ws);
  if (!c.Botones.empty()) {
    Json bs = Json::array();
    for (const auto& b : c.Botones) bs.push_back(botonAJson(b));
    o["botones"] = std::move(bs);
  }
  return o;
}

bool jsonAConfig(const Json& j, Config& c, std::string* claveFallo) {
  Decodificador d(j);
  d.entero("puerto", c.Puerto);
  d.texto("pin", c.PIN);
  d.texto("titulo", c.Titulo);
  d.texto("tema", c.Tema);
  d.texto("acento", c.Acento);
  d.logico("barra_lateral", c.BarraLateral);
  d.texto("orientacion", c.Orientacion);
  d.texto("fondo_imagen", c.FondoImagen);
  d.logico("mantener_pantalla", c.MantenerPantalla);
  d.logico("abrir_al_iniciar", c.AbrirAlIniciar);
  d.texto("nombre_red", c.NombreRed);
  d.entero("columnas", c.Columnas);
  d.entero("filas", c.Filas);
  d.texto("ciudad", c.Ciudad);
  d.real("lat", c.Lat);
  d.real("lon", c.Lon);
  std::vector<Widget> ws;
  decodificarLista(d, "widgets", ws, jsonAWidget);
  c.Widgets = std::make_shared<const std::vector<Widget>>(std::move(ws));
  decodificarLista(d, "botones", c.Botones, jsonABoton);
  if (claveFallo) *claveFallo = d.primerFallo();
  return d.ok();
}

Resultado<Config> textoAConfig(std::string_view texto) {
  auto j = leerJson(texto);
  if (!j.ok()) return falla<Config>(*j.error);
  Config c;
  std::string clave;
  if (jsonAConfig(j.valor, c, &clave)) return exito(std::move(c));
  // An empty key means the root was not an object; {"puerto":"8080"} gives "puerto".
  return falla<Config>(clave.empty() ? "se esperaba un objeto JSON"
                                     : "el campo \"" + clave + "\" tiene un tipo de valor equivocado");
}

bool pinFijoValido(std::string_view pin) {
  return pin.empty() || (pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

bool puertoValido(std::int64_t puerto) { return puerto >= 0 && puerto <= 65535; }

std::string nombreRedDe(const Config& c) {
  std::string n = dns::sanearNombre(c.NombreRed);
  if (n.empty()) n = dns::sanearNombre(nombreEquipo());
  return n.empty() ? "zunel-vizi" : n;
}

std::string rutaConfig() { return unirRuta(cfgDir, "config.json"); }

void normalizar(Config& c) {
  if (c.Puerto == 0) c.Puerto = kPuertoDefecto;
  if (c.Titulo.empty()) c.Titulo = "ZUNEL VIZI";
  if (c.Tema.empty()) c.Tema = "zunel";
  if (c.Columnas < 4 || c.Columnas > 32) c.Columnas = 16;
  if (c.Filas < 3 || c.Filas > 24) c.Filas = 11;
  if (c.Ciudad.empty()) {
    c.Ciudad = "San Antonio de Prado";
    c.Lat = 6.1847;
    c.Lon = -75.6573;
  }
  if (!c.Widgets || c.Widgets->empty()) {
    c.Widgets = std::make_shared<const std::vector<Widget>>(
        widgetsDefecto(c.Botones.empty() ? accesosDefecto() : c.Botones));
  }
  c.Botones.clear();
  // Escrito a mano en config.json: vale lo mismo que saneado, y sin letras ni cifras no vale.
  c.NombreRed = dns::sanearNombre(c.NombreRed);
}

namespace {
std::function<void()> avisoInstalado;
}  // namespace

void alInstalarConfig(std::function<void()> aviso) { avisoInstalado = std::move(aviso); }

void instalarConfig(const std::function<Config(const Config& actual)>& hacer) {
  {
    std::unique_lock lock(cfgMu);
    cfg = hacer(cfg);
    ++generacion;
  }
  if (avisoInstalado) avisoInstalado();
}

std::uint64_t generacionConfig() { return generacion.load(); }

Config copiaConfig(std::uint64_t* gen) {
  std::shared_lock lock(cfgMu);
  // Taken under the same lock as the copy, so the number belongs to exactly this record.
  if (gen) *gen = generacion;
  return cfg;
}

// Releases cfgMu before writing, so a slow disk does not hold up those who need the settings.
// Copies can then arrive out of order: if number 6 is written first, the save holding 5 sees 5 <
// 6, leaves the file alone and reports success.
Error guardarConfig() {
  Config copia;
  std::uint64_t gen;
  {
    std::shared_lock lock(cfgMu);
    copia = cfg;
    gen = generacion;
  }
  std::string texto;
  if (!escribirJson(configAJson(copia), texto, {.sangrado = true})) return "json: número no válido en los ajustes";
  std::lock_guard lock(muArchivo);
  // Otro guardado ya escribió un registro más nuevo: el archivo ya está al día.
  if (gen < generacionEscrita) return std::nullopt;
  Error error = escribirArchivoAtomico(rutaConfig(), texto, 0644);
  // Moves only after a successful write, so it does not count a record that failed to reach the
  // file.
  if (!error) generacionEscrita = gen;
  return error;
}

// Uses the executable's folder unless the working directory has its own config.json, which takes
// precedence.
void cargarConfig() {
  std::string exe = rutaEjecutable();
  cfgDir = exe.empty() ? carpetaActual() : carpetaDe(exe);
  if (existeArchivo("config.json")) {
    std::string actual = carpetaActual();
    if (!actual.empty()) cfgDir = actual;
  }
  cargarArchivoConfig();
}

void cargarArchivoConfig() {
  // Un guardado cortado (corte de luz, proceso matado) deja su temporal.
  borrarTemporalesHuerfanos(rutaConfig());
  std::string texto, error;
  Config nuevo;
  // Turned off below when the file exists but could not be used, so that loading does not replace
  // the user's text with defaults.
  bool guardar = true;
  switch (leerArchivo(rutaConfig(), texto, error)) {
    case Lectura::noExiste:
      nuevo = configDefecto();
      std::cout << "Se creó config.json. Todo se puede cambiar desde el panel de configuración.\n";
      break;
    case Lectura::error:
      // Existe pero no se deja leer: se trabaja con los de fábrica sin tocarlo.
      std::cout << "No se pudo leer config.json (" << error
                << "); se usan los valores de ejemplo y el archivo no se toca.\n";
      nuevo = configDefecto();
      guardar = false;
      break;
    case Lectura::ok:
      if (auto leido = textoAConfig(texto); leido.ok()) {
        nuevo = std::move(leido.valor);
        if (!puertoValido(nuevo.Puerto)) {
          std::cout << "config.json tiene el puerto " << nuevo.Puerto << ", que no es válido (va de 1 a 65535); se usa el "
                    << kPuertoDefecto << ".\n";
          // normalizar turns 0 into the default port, so this must come before it.
          nuevo.Puerto = 0;
        }
        normalizar(nuevo);
      } else {
        std::cout << "config.json tiene un error y se usarán los valores de ejemplo: " << *leido.error << "\n";
        nuevo = configDefecto();
        guardar = false;
      }
      break;
  }
  instalarConfig([&](const Config&) { return std::move(nuevo); });
  // Comes after installing because it copies cfg. It puts the values filled in by normalizar into
  // the file; if it fails, the program goes on with the settings in memory.
  if (guardar) (void)guardarConfig();
}

}  // namespace zv
