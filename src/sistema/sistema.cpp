// La parte de sistema.h que es igual en todos los sistemas.
#include "sistema/sistema.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <boost/asio/ip/address.hpp>

namespace zv {

void escribirLineaConsola(std::string_view linea) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  std::string t(linea);
  // The newline joins the text first so that a single fwrite carries the complete line.
  t += '\n';
  std::fwrite(t.data(), 1, t.size(), stdout);
  std::fflush(stdout);
}

std::vector<std::string> ipsLocales() {
  std::vector<std::string> r;
  for (const auto& d : direccionesCrudas()) {
    if (d.interfazBucle) continue;
    const std::uint8_t* b = d.bytes.data();
    static const std::uint8_t mapeada[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (d.largo == 16) {
      if (std::memcmp(b, mapeada, 12) != 0) continue;  // IPv6 de verdad: no cuenta
      b += 12;
    } else if (d.largo != 4) {
      continue;
    }
    // A 127.x address can also be assigned to an interface that is not loopback, so the value is
    // checked too.
    if (b[0] == 127) continue;
    r.push_back(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                std::to_string(b[3]));
  }
  return r;
}

std::vector<std::string> direccionesPropias() {
  namespace ip = boost::asio::ip;
  std::vector<std::string> r;
  for (const auto& d : direccionesCrudas()) {
    if (d.largo == 4) {
      r.push_back(ip::address_v4({d.bytes[0], d.bytes[1], d.bytes[2], d.bytes[3]}).to_string());
    } else if (d.largo == 16) {
      ip::address_v6::bytes_type b;
      std::memcpy(b.data(), d.bytes.data(), 16);
      // A mapped address keeps its IPv6 form here, unlike in ipsLocales. Building it from the
      // bytes alone leaves the zone out.
      r.push_back(ip::address_v6(b).to_string());
    }
  }
  return r;
}

}  // namespace zv
