/*
 * Gives the unit tests a self-deleting directory, whole-file reads and writes, decoding into a
 * variable and a reset of the program's global state. A test builds a CarpetaTemporal first and
 * passes it to estadoLimpio, which points the global cfgDir at it. The directory must therefore
 * outlive every later load or save.
 */
#pragma once
// Ayudas de las pruebas: carpeta temporal y estado global limpio.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/rutas.h"
#include "auth/auth.h"
#include "auth/tabletas.h"
#include "config/config.h"

namespace prueba {

class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zv-prueba-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer; the result is copied
    // into ruta_ before plantilla dies.
    ruta_ = ::mkdtemp(plantilla.data());
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    // Permissions are restored first so that a directory a test had locked can be emptied; the
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(ruta_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(ruta_, ec);
  }
  const std::string& ruta() const { return ruta_; }
  std::string archivo(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

inline std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << texto;
}

inline std::string mayusculas(std::string t) {
  // toupper is undefined for negative values, which plain char can give for UTF-8 bytes above 127.
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// Las pruebas leen JSON y ajustes a una variable, con el error aparte.
inline bool leerJsonEn(std::string_view texto, zv::Json& destino, std::string* error = nullptr) {
  auto r = zv::leerJson(texto);
  // A failed decode resets destino to null, so no value from an earlier call survives.
  destino = r.ok() ? std::move(r.valor) : zv::Json();
  if (error && r.error) *error = *r.error;
  return r.ok();
}
inline bool textoAConfigEn(std::string_view texto, zv::Config& c, std::string& error) {
  auto r = zv::textoAConfig(texto);
  c = r.ok() ? std::move(r.valor) : zv::Config{};
  if (r.error) error = *r.error;
  return r.ok();
}

// Un POST con ese cuerpo, como lo recibe un manejador.
inline zv::Peticion post(std::string cuerpo, std::string ruta = "/") {
  zv::Peticion p;
  p.metodo = "POST";
  p.ruta = std::move(ruta);
  p.ipRemota = "127.0.0.1";
  p.cuerpo = std::move(cuerpo);
  return p;
}

// Ajustes de fábrica en memoria, guardados en `carpeta`, con PIN fijo.
inline void estadoLimpio(const CarpetaTemporal& carpeta, const std::string& pin = "4321") {
  zv::cfgDir = carpeta.ruta();
  zv::instalarConfig([](const zv::Config&) { return zv::configDefecto(); });
  zv::secreto = "secreto-de-prueba-0123456789";
  zv::ponerPinActual(pin);
  zv::vaciarIntentos();
  zv::ponerRelojLogin(nullptr);
  zv::ponerRelojTabletas(nullptr);
  (void)zv::cargarTabletas(false);
  zv::conectarGuardado();
}

}  // namespace prueba
