#pragma once
// Lo que cada sistema hace a su manera para el DNS multicast: las interfaces con
// sus direcciones, compartir el puerto 5353 con el respondedor del sistema y
// saber por qué interfaz llegó cada datagrama (multicast_linux.cpp, multicast_windows.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "base/error.h"

namespace zv {

struct InterfazRed {
  unsigned indice = 0;   // el de IPv4
  unsigned indice6 = 0;  // el de IPv6; en Linux, el mismo
  std::vector<std::array<std::uint8_t, 4>> v4;
  std::vector<std::array<std::uint8_t, 16>> v6;
};

// Las interfaces activas que admiten multicast, sin la de bucle local, en el orden del sistema.
std::vector<InterfazRed> interfacesMulticast();
// Antes de enlazar el socket: compartir el puerto y que cada datagrama traiga su interfaz.
Error prepararSocketMulticast(std::intptr_t socketNativo, bool v6);
// Lee un datagrama que ya espera, de un socket no bloqueante; -1 si no había ninguno o falló. `interfaz`: la
// de llegada (0 si el sistema no la dijo).
std::ptrdiff_t recibirDatagrama(std::intptr_t socketNativo, std::uint8_t* destino, std::size_t cabe,
                                boost::asio::ip::udp::endpoint& origen, unsigned& interfaz);

}  // namespace zv
