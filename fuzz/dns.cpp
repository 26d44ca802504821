// Un paquete cualquiera en el puerto 5353: se lee o se rechaza sin salirse del
// búfer, y lo que se contesta se vuelve a leer igual.
#include <cstdint>

#include "base/dns.h"
#include "comun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  using namespace zv::dns;
  auto m = leerMensaje(datos, n);
  if (!m) return 0;
  EXIGIR(m->preguntas.size() * 5 + (m->respuestas.size() + m->autoridad.size() + m->adicionales.size()) * 11 + 12 <= n);

  const Propio pc = {"salon.local", {{{10, 0, 0, 5}}}, {{{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}}}};
  (void)hayChoque(*m, pc.nombre, pc);
  for (std::uint16_t puerto : {kPuerto, std::uint16_t{40000}}) {
    auto c = contestar(*m, pc, puerto);
    if (!c) continue;
    EXIGIR(!c->mensaje.respuestas.empty());
    auto b = escribirMensaje(c->mensaje);
    if (b.empty()) continue;  // una pregunta devuelta que no cabe: no se contesta
    auto otra = leerMensaje(b.data(), b.size());
    EXIGIR(otra);
    EXIGIR(otra->respuestas.size() == c->mensaje.respuestas.size());
    EXIGIR(otra->id == c->mensaje.id);
  }

  // Lo leído se escribe y se vuelve a leer con los mismos nombres.
  auto b = escribirMensaje(*m);
  if (b.empty()) return 0;
  auto otra = leerMensaje(b.data(), b.size());
  EXIGIR(otra);
  EXIGIR(otra->preguntas.size() == m->preguntas.size());
  for (std::size_t i = 0; i < m->preguntas.size(); ++i) EXIGIR(otra->preguntas[i].nombre == m->preguntas[i].nombre);
  return 0;
}
