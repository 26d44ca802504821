#include "config/endpoints.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/dns.h"
#include "base/texto.h"

namespace zv {

namespace {


std::mutex muTrasGuardar;
std::vector<TrasGuardar> trasGuardar;

// Las dos respuestas de ajustes se escriben una vez por registro instalado, no
// una vez por petición: el panel de cada tableta pide "/api/panel" cada 8 s.
struct CuerposAjustes {
  std::uint64_t generacion = 0;
  std::string panel, config;
};
// A reader holds its own reference to the pair it loaded, so swapping in a new pair leaves a reply
// still copying the old one undisturbed.
std::atomic<std::shared_ptr<const CuerposAjustes>> cuerpos;

std::string textoJson(const Json& v) {
  std::string t;
  if (!escribirJson(v, t)) t = "{}";
  return t + "\n";
}

// PIN and Puerto are left out, and a new field of Config stays out of the panel's reply until it
// is listed here.
Json publicaDe(const Config& c) {
  Json ws = Json::array();
  for (const auto& w : *c.Widgets) ws.push_back(widgetAJson(w));
  return mapa({{"acento", c.Acento},
               {"barra_lateral", c.BarraLateral},
               {"ciudad", c.Ciudad},
               {"columnas", c.Columnas},
               {"filas", c.Filas},
               {"fondo_imagen", c.FondoImagen},
               {"mantener_pantalla", c.MantenerPantalla},
               {"orientacion", c.Orientacion},
               {"tema", c.Tema},
               {"titulo", c.Titulo},
               {"version", kVersion},
               {"widgets", std::move(ws)}});
}

std::shared_ptr<const CuerposAjustes> cuerposAlDia() {
  auto actual = cuerpos.load();
  if (actual && actual->generacion == generacionConfig()) return actual;
  std::uint64_t gen;
  Config c = copiaConfig(&gen);
  auto nuevos = std::make_shared<const CuerposAjustes>(CuerposAjustes{gen, textoJson(publicaDe(c)), textoJson(configAJson(c))});
  // Otro hilo pudo dejar unos más nuevos mientras tanto: esos se quedan.
  while (!actual || actual->generacion < gen) {
    // A failed exchange reloads actual, so the loop test judges what another thread just stored.
    // With gen 7, a stored 6 is replaced while a 7 or 8 stays.
    if (cuerpos.compare_exchange_weak(actual, nuevos)) break;
  }
  return nuevos;
}

}  // namespace

void ponerTrasGuardar(std::vector<TrasGuardar> pasos) {
  std::lock_guard lock(muTrasGuardar);
  trasGuardar = std::move(pasos);
}

Json configPublica() { return publicaDe(copiaConfig()); }

Respuesta panel(const Peticion&) {
  auto c = cuerposAlDia();
  return jsonCompartido(200, c, c->panel);
}

Respuesta obtenerConfig(const Peticion&) {
  auto c = cuerposAlDia();
  return jsonCompartido(200, c, c->config);
}

Respuesta guardarConfigHandler(const Peticion& r) {
  auto leido = textoAConfig(hastaLimite(r.cuerpo, kLimiteAjustes));
  if (!leido.ok()) return errorResp(400, "json_malo", "La configuración llegó incompleta.");
  Config nuevo = std::move(leido.valor);
  if (!pinFijoValido(nuevo.PIN))
    return errorResp(400, "pin_malo", "El PIN fijo debe tener 4 dígitos, o déjalo vacío.");
  if (!puertoValido(nuevo.Puerto))
    return errorResp(400, "puerto_malo", "El puerto debe ser un número del 1 al 65535.");
  if (!recortar(nuevo.NombreRed).empty() && dns::sanearNombre(nuevo.NombreRed).empty())
    return errorResp(400, "nombre_malo", "El nombre en la red necesita al menos una letra o una cifra, o déjalo vacío.");
  std::int64_t puertoAnterior = copiaConfig().Puerto;
  normalizar(nuevo);  // el registro aún es solo nuestro: no hace falta el candado
  instalarConfig([&](const Config&) { return std::move(nuevo); });
  if (Error e = guardarConfig())
    return errorResp(500, "no_guardar", "No se pudo guardar config.json: " + *e);
  Json avisos = Json::array();
  Config guardado = copiaConfig();
  if (guardado.Puerto != puertoAnterior) avisos.push_back("El puerto nuevo aplica al reiniciar ZUNEL Vizi.");
  std::vector<TrasGuardar> pasos;
  {
    std::lock_guard lock(muTrasGuardar);
    pasos = trasGuardar;
  }
  for (const auto& p : pasos) p(guardado, avisos);
  return jsonResp(200, mapa({{"avisos", std::move(avisos)}, {"mensaje", "Configuración guardada"}}));
}

Respuesta restablecer(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  instalarConfig([](const Config& actual) {
    Config fabrica = configDefecto();
    fabrica.PIN = actual.PIN;
    fabrica.Puerto = actual.Puerto;
    // Son de la tableta y del PC, no del diseño.
    fabrica.MantenerPantalla = actual.MantenerPantalla;
    fabrica.AbrirAlIniciar = actual.AbrirAlIniciar;
    fabrica.NombreRed = actual.NombreRed;
    return fabrica;
  });
  if (Error e = guardarConfig()) return errorResp(500, "no_guardar", *e);
  return jsonResp(200, mapa({{"mensaje", "Diseño restablecido al de fábrica"}}));
}

}  // namespace zv
