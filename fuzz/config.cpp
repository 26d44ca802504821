// Un config.json escrito a mano: se carga como al arrancar, se normaliza y se
// reescribe; lo reescrito se vuelve a cargar igual.
#include <cstdint>
#include <fstream>
#include <sstream>

#include "comun.h"
#include "sistema/sistema.h"

namespace {

std::string leerTodo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string escrito(const zv::Config& c) {
  std::string t;
  EXIGIR(zv::escribirJson(zv::configAJson(c), t, {.sangrado = true}));
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::prepararCarpeta();
  std::cout.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string texto(reinterpret_cast<const char*>(datos), n);
  std::string ruta = zv::rutaConfig();
  EXIGIR(!zv::escribirArchivoAtomico(ruta, texto, 0644));

  zv::cargarArchivoConfig();
  zv::Config cargado = zv::copiaConfig();
  std::string enDisco = leerTodo(ruta);

  auto leido = zv::textoAConfig(texto);
  if (!leido.ok()) {
    // Ilegible: los de fábrica en memoria y el archivo sin tocar.
    EXIGIR(enDisco == texto);
    EXIGIR(escrito(cargado) == escrito(zv::configDefecto()));
    return 0;
  }
  zv::Config c = leido.valor;
  zv::normalizar(c);
  std::string primero = escrito(c);
  EXIGIR(primero == escrito(cargado));
  EXIGIR(enDisco == primero);

  // Lo que el programa escribe se carga otra vez sin cambiar nada.
  auto otra = zv::textoAConfig(enDisco);
  EXIGIR(otra.ok());
  zv::normalizar(otra.valor);
  EXIGIR(escrito(otra.valor) == primero);

  // Las mismas reglas para la respuesta compacta de GET "/api/config".
  std::string compacto;
  EXIGIR(zv::escribirJson(zv::configAJson(c), compacto));
  auto deRespuesta = zv::textoAConfig(compacto);
  EXIGIR(deRespuesta.ok());
  EXIGIR(escrito(deRespuesta.valor) == primero);
  return 0;
}
