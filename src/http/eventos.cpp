#include "http/eventos.h"

#include <algorithm>

namespace zv {

std::string textoEvento(std::uint64_t id, std::string_view evento, std::string_view datos) {
  std::string t = "id: " + std::to_string(id) + "\nevent: ";
  t.append(evento);
  t += '\n';
  // Un salto de línea en los datos abriría otro campo: cada línea va en su "data:".
  while (!datos.empty() && (datos.back() == '\n' || datos.back() == '\r')) datos.remove_suffix(1);
  std::size_t desde = 0;
  for (;;) {
    std::size_t fin = datos.find_first_of("\r\n", desde);
    t += "data: ";
    t.append(datos.substr(desde, fin == std::string_view::npos ? std::string_view::npos : fin - desde));
    t += '\n';
    if (fin == std::string_view::npos) break;
    desde = fin + (datos.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
  }
  t += '\n';
  return t;
}

void Difusor::limpiar() {
  lista_.erase(std::remove_if(lista_.begin(), lista_.end(),
                              [](const Entrada& e) {
                                auto o = e.oyente.lock();
                                return !o || !o->abierto();
                              }),
               lista_.end());
}

void Difusor::publicar(std::string_view evento, std::string_view datos) {
  std::lock_guard lock(mu_);
  limpiar();
  if (lista_.empty()) return;
  auto bytes = std::make_shared<const std::string>(textoEvento(++id_, evento, datos));
  auto ahora = Reloj::now();
  for (auto& e : lista_)
    if (auto o = e.oyente.lock()) {
      o->enviar(bytes);
      e.ultimo = ahora;
    }
}

void Difusor::alta(std::shared_ptr<Oyente> o, const std::vector<Evento>& primeros, std::function<bool()> vigente) {
  std::lock_guard lock(mu_);
  std::string t;
  for (const auto& [evento, datos] : primeros) t += textoEvento(++id_, evento, datos);
  if (!t.empty()) o->enviar(std::make_shared<const std::string>(std::move(t)));
  limpiar();
  lista_.push_back({o, Reloj::now(), std::move(vigente)});
}

void Difusor::revisar() {
  std::vector<std::pair<std::shared_ptr<Oyente>, std::function<bool()>>> a;
  {
    std::lock_guard lock(mu_);
    limpiar();
    for (const auto& e : lista_)
      if (e.vigente)
        if (auto o = e.oyente.lock()) a.emplace_back(std::move(o), e.vigente);
  }
  // Sin el candado: mirar un permiso puede tomar otros.
  for (auto& [o, vigente] : a)
    if (!vigente()) o->cerrar();
}

std::size_t Difusor::oyentes() {
  std::lock_guard lock(mu_);
  limpiar();
  return lista_.size();
}

void Difusor::latir(Reloj::duration silencio) {
  std::lock_guard lock(mu_);
  limpiar();
  auto ahora = Reloj::now();
  std::shared_ptr<const std::string> comentario;
  for (auto& e : lista_) {
    if (ahora - e.ultimo < silencio) continue;
    if (!comentario) comentario = std::make_shared<const std::string>(": latido\n\n");
    if (auto o = e.oyente.lock()) o->enviar(comentario);
    e.ultimo = ahora;
  }
}

}  // namespace zv
