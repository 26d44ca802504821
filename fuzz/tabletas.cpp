// Un tabletas.json escrito a mano o roto: se carga como al arrancar sin dejar
// entrar a nadie que no tenga su token, y lo que se reescribe se lee igual.
#include <cstdint>

#include "auth/tabletas.h"
#include "comun.h"
#include "sistema/sistema.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::prepararCarpeta();
  zv::ponerRelojTabletas([] { return std::int64_t{1'800'000'000'000}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string texto(reinterpret_cast<const char*>(datos), n);
  EXIGIR(!zv::escribirArchivoAtomico(zv::unirRuta(zv::cfgDir, "tabletas.json"), texto, 0600));
  auto aviso = zv::cargarTabletas(true);
  auto leido = zv::textoATabletas(texto);
  EXIGIR(leido.ok() == !aviso);

  // Ni el token antiguo de otro programa ni un resumen copiado del archivo sirven de token.
  zv::Json lista = zv::listaTabletas("");
  EXIGIR(lista.size() <= leido.valor.tabletas.size());
  for (const auto& t : leido.valor.tabletas) {
    EXIGIR(t.resumen.size() == 64);
    EXIGIR(t.nombre.size() <= 64 && t.direccion.size() <= 64);
    EXIGIR(!zv::tabletaDeToken(t.resumen));
  }
  if (!leido.ok()) return 0;

  std::string escrito = zv::tabletasATexto(leido.valor);
  auto otra = zv::textoATabletas(escrito);
  EXIGIR(otra.ok());
  EXIGIR(zv::tabletasATexto(otra.valor) == escrito);
  return 0;
}
