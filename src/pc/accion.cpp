/*
 * Turns the JSON body of an action request into one operation on the PC and answers with JSON. The
 * handler decodes the body, chooses a branch by its action word and folds the outcome into one
 * result, so the 200 and 400 replies are built in one place. A button press carries only an id:
 * the button itself is looked up in the configured widgets, and the first match in list order is
 * run. The configuration lock covers just the copy of the list handle, so the search and the
 * launch happen outside it.
 */
#include <shared_mutex>

#include "pc/api.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"

namespace zv {

namespace {


std::string textoDe(const Json& objeto, const char* clave) {
  auto it = objeto.find(clave);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Args keeps its default here, unlike in a button built from a widget, so a scene box starts its
// program without arguments.
Boton botonDeCaja(const Json& caja, const std::string& id) {
  Boton b;
  b.ID = id;
  b.Nombre = textoDe(caja, "nombre");
  b.Icono = textoDe(caja, "icono");
  b.Color = textoDe(caja, "color");
  b.Tipo = textoDe(caja, "tipo_acceso");
  b.Target = textoDe(caja, "target");
  auto buscar = caja.find("buscar");
  if (buscar != caja.end() && buscar->is_array())
    for (const auto& n : *buscar)
      if (n.is_string()) b.Buscar.push_back(n.get<std::string>());
  return b;
}

// The options are free-form JSON, so each level is checked before it is read. A box that is not an
// object, or whose id or tipo is not a string, is skipped and the search goes on.
std::optional<Boton> cajaDeEscena(const Widget& w, const std::string& id) {
  if (!w.Opciones.is_object()) return std::nullopt;
  auto extras = w.Opciones.find("extras");
  if (extras == w.Opciones.end() || !extras->is_array()) return std::nullopt;
  for (const auto& caja : *extras) {
    if (!caja.is_object()) continue;
    auto cid = caja.find("id"), tipo = caja.find("tipo");
    if (cid == caja.end() || tipo == caja.end() || !cid->is_string() || !tipo->is_string()) continue;
    if (cid->get<std::string>() == id && tipo->get<std::string>() == "acceso") return botonDeCaja(caja, id);
  }
  return std::nullopt;
}

Resultado<std::string> pulsarAcceso(const std::string& id) {
  ListaWidgets lista;
  {
    std::shared_lock lock(cfgMu);
    lista = cfg.Widgets;
  }
  // La lista no cambia nunca en su sitio: se busca y se lanza sin candado.
  auto b = lista ? buscarAcceso(*lista, id) : std::nullopt;
  if (!b) return falla("acceso no encontrado");
  return ejecutarBoton(*b);
}

}  // namespace

PeticionAccion decodificarAccion(std::string_view cuerpo) {
  PeticionAccion p;
  auto j = leerJson(hastaLimite(cuerpo, kLimiteAccion));
  if (!j.ok()) return p;
  Decodificador d(j.valor);
  d.texto("accion", p.Accion);
  d.texto("id", p.ID);
  d.texto("valor", p.Valor);
  d.entero("nivel", p.Nivel);
  return p;
}

std::optional<Boton> buscarAcceso(const std::vector<Widget>& widgets, const std::string& id) {
  for (const auto& w : widgets) {
    if (w.ID == id && w.Tipo == "acceso") {
      return Boton{.ID = w.ID,
                   .Nombre = w.Nombre,
                   .Icono = w.Icono,
                   .Color = w.Color,
                   .Tipo = w.TipoAcceso,
                   .Target = w.Target,
                   .Buscar = w.Buscar,
                   .Args = w.Args};
    }
    // A scene without the id does not end the search. List order decides: a scene box placed
    // before a widget with the same id wins.
    if (w.Tipo == "escena")
      if (auto b = cajaDeEscena(w, id)) return b;
  }
  return std::nullopt;
}

Respuesta accion(const Peticion& r) {
  if (r.metodo != "POST") return errorResp(405, "metodo");
  PeticionAccion p = decodificarAccion(r.cuerpo);
  Resultado<std::string> res;
  if (p.Accion == "boton") {
    res = pulsarAcceso(p.ID);
  } else if (p.Accion == "media") {
    // An Error with a value holds the failure text; an empty one means success.
    Error e = teclaMedia(p.Valor);
    res = e ? falla(*e) : exito("Multimedia: " + p.Valor);
  } else if (p.Accion == "rapida") {
    res = accionRapida(p.Valor);
  } else if (p.Accion == "volumen") {
    Error e = ajustarVolumen(p.Nivel);
    res = e ? falla(*e) : exito("Volumen " + std::to_string(p.Nivel) + " %");
  } else {
    res = falla("acción desconocida");
  }
  if (res.error) return jsonResp(400, mapa({{"error", "fallo"}, {"mensaje", *res.error}}));
  // El panel ve el silencio nuevo en su próximo estado, sin esperar a leerlo del sistema.
  if ((p.Accion == "media" || p.Accion == "rapida") && minusculas(p.Valor) == "silencio") cacheVolumen().alternarSilencio();
  return jsonResp(200, mapa({{"mensaje", res.valor}}));
}

}  // namespace zv
