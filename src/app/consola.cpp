#include "app/consola.h"

#include "base/version.h"

namespace zv {

void imprimirBanner(std::ostream& o, std::int64_t puerto, const std::string& pin, const std::vector<std::string>& ips,
                    const std::string& nombreLocal) {
  const std::string p = std::to_string(puerto);
  const std::string raya(46, '=');
  o << raya << "\n";
  o << "  ZUNEL VIZI v" << kVersion << " \u2014 panel para el iPad\n";
  o << raya << "\n\n";
  o << "  En el iPad (misma WiFi) abre Safari y escribe:\n";
  if (ips.empty()) {
    o << "    http://localhost:" << p << "\n";
    o << "  (No se detectó IP de red; revisa la conexión WiFi del PC.)\n";
  }
  // El nombre primero: sigue valiendo cuando el router le da otra IP al PC.
  const bool conNombre = !ips.empty() && !nombreLocal.empty();
  if (conNombre) o << "    http://" << nombreLocal << ":" << p << "\n";
  for (const auto& ip : ips) o << "    http://" << ip << ":" << p << "\n";
  o << "\n";
  o << "  PIN para conectar el iPad:  " << pin << "\n\n";
  o << "  Para cambiar widgets, tamaños, accesos y skins:\n";
  if (conNombre) o << "    http://" << nombreLocal << ":" << p << "/configurar\n";
  for (const auto& ip : ips) o << "    http://" << ip << ":" << p << "/configurar\n";
  o << "    (en este PC también sirve http://localhost:" << p << "/configurar)\n\n";
  o << "  Deja esta ventana abierta. Para cerrar ZUNEL Vizi, ciérrala.\n\n";
  o.flush();
}

std::string textoFalloInicio(const std::string& error) {
  return "No se pudo iniciar. ¿Ya hay otro ZUNEL Vizi abierto o el puerto está ocupado?\n" + error;
}

void imprimirFalloInicio(std::ostream& o, const std::string& error) {
  o << textoFalloInicio(error) << "\n";
  o << "Pulsa Enter para salir.\n";
  o.flush();
}

}  // namespace zv
