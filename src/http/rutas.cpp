#include "http/rutas.h"

#include <algorithm>
#include <iterator>

namespace zv {

Manejador servirArchivo(std::string nombre, std::string tipo) {
  return [nombre = std::move(nombre), tipo = std::move(tipo)](const Peticion&) {
    Respuesta r;
    const ArchivoWeb* a = archivoWeb(nombre);
    if (!a) {
      r.estado = 404;
      r.poner("Content-Type", "text/plain; charset=utf-8");
      r.cuerpo = "404 page not found\n";
      return r;
    }
    r.poner("Content-Type", tipo);
    r.poner("Cache-Control", "no-cache");
    r.cuerpo.assign(reinterpret_cast<const char*>(a->datos), a->largo);
    return r;
  };
}

void Rutas::agregar(std::string ruta, Manejador h, bool bloquea) {
  exactas_[std::move(ruta)] = Ruta{std::move(h), bloquea};
}

void Rutas::filtrar(Filtro f) { filtros_.push_back(std::move(f)); }

const Rutas::Ruta* Rutas::buscar(const std::string& ruta) const {
  auto it = exactas_.find(ruta);
  if (it == exactas_.end()) it = exactas_.find("/");
  return it == exactas_.end() ? nullptr : &it->second;
}

bool Rutas::bloquea(const Peticion& r) const {
  const Ruta* ruta = buscar(r.ruta);
  return ruta && ruta->bloquea;
}

Respuesta Rutas::atender(const Peticion& r) const {
  std::optional<Respuesta> resp;
  for (const auto& f : filtros_)
    if ((resp = f(r))) break;
  // CONNECT, TRACE y los métodos que nadie usa aquí no llegan a ningún manejador.
  static const char* const conocidos[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
  if (!resp && std::find(std::begin(conocidos), std::end(conocidos), r.metodo) == std::end(conocidos))
    resp = errorResp(405, "metodo");
  if (!resp) {
    const Ruta* ruta = buscar(r.ruta);
    resp = ruta ? ruta->h(r) : errorResp(404, "no_encontrado");
  }
  resp->poner("X-Content-Type-Options", "nosniff");
  // El editor de escenas enmarca el panel desde el mismo origen; nadie más.
  if (resp->cabecera("Content-Type").rfind("text/html", 0) == 0) resp->poner("X-Frame-Options", "SAMEORIGIN");
  return std::move(*resp);
}

}  // namespace zv
