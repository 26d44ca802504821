#include "config/endpoints.h"

#include <mutex>

#include "auth/auth.h"
#include "config/config.h"
#include "weather/clima.h"

namespace zv {

namespace {
constexpr std::size_t kLimiteAjustes = 1 << 20;
}

Json configPublica() {
  Config c;
  {
    std::shared_lock lock(cfgMu);
    c.Acento = cfg.Acento;
    c.BarraLateral = cfg.BarraLateral;
    c.Ciudad = cfg.Ciudad;
    c.Columnas = cfg.Columnas;
    c.Filas = cfg.Filas;
    c.FondoImagen = cfg.FondoImagen;
    c.Orientacion = cfg.Orientacion;
    c.Tema = cfg.Tema;
    c.Titulo = cfg.Titulo;
    c.Widgets = cfg.Widgets;  // la lista no se copia: nunca cambia en su sitio
  }
  Json ws = Json::array();
  for (const auto& w : *c.Widgets) ws.push_back(widgetAJson(w));
  return mapa({{"acento", c.Acento},
               {"barra_lateral", c.BarraLateral},
               {"ciudad", c.Ciudad},
               {"columnas", c.Columnas},
               {"filas", c.Filas},
               {"fondo_imagen", c.FondoImagen},
               {"orientacion", c.Orientacion},
               {"tema", c.Tema},
               {"titulo", c.Titulo},
               {"version", kVersion},
               {"widgets", std::move(ws)}});
}

Respuesta panel(const Peticion&) { return jsonResp(200, configPublica()); }

Respuesta obtenerConfig(const Peticion&) {
  Config copia;
  {
    std::shared_lock lock(cfgMu);
    copia = cfg;
  }
  return jsonResp(200, configAJson(copia));
}

Respuesta guardarConfigHandler(const Peticion& r) {
  Config nuevo;
  std::string error;
  if (!textoAConfig(hastaLimite(r.cuerpo, kLimiteAjustes), nuevo, error))
    return errorResp(400, "json_malo", "La configuración llegó incompleta.");
  if (!nuevo.PIN.empty() && nuevo.PIN.size() != 4)
    return errorResp(400, "pin_malo", "El PIN fijo debe tener 4 dígitos, o déjalo vacío.");
  std::int64_t puertoAnterior;
  {
    std::shared_lock lock(cfgMu);
    puertoAnterior = cfg.Puerto;
  }
  normalizar(nuevo);  // el registro aún es solo nuestro: no hace falta el candado
  instalarConfig([&](const Config&) { return std::move(nuevo); });
  if (std::string e = guardarConfig(); !e.empty())
    return errorResp(500, "no_guardar", "No se pudo guardar config.json: " + e);
  vaciarCacheClima();
  Json avisos = Json::array();
  std::string pinNuevo;
  {
    std::shared_lock lock(cfgMu);
    if (cfg.Puerto != puertoAnterior) avisos.push_back("El puerto nuevo aplica al reiniciar ZUNEL Vizi.");
    pinNuevo = cfg.PIN;
  }
  if (!pinNuevo.empty() && pinNuevo != pinActual()) {
    ponerPinActual(pinNuevo);
    avisos.push_back("PIN cambiado: el iPad pedirá el PIN nuevo.");
  }
  return jsonResp(200, mapa({{"avisos", std::move(avisos)}, {"mensaje", "Configuración guardada"}}));
}

Respuesta restablecer(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  instalarConfig([](const Config& actual) {
    Config fabrica = configDefecto();
    fabrica.PIN = actual.PIN;
    fabrica.Puerto = actual.Puerto;
    return fabrica;
  });
  if (std::string e = guardarConfig(); !e.empty()) return errorResp(500, "no_guardar", e);
  return jsonResp(200, mapa({{"mensaje", "Diseño restablecido al de fábrica"}}));
}

}  // namespace zv
