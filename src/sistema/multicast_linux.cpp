// multicast.h en Linux: getifaddrs, SO_REUSEADDR con SO_REUSEPORT y recvmsg con IP_PKTINFO.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sistema/multicast.h"
#include "sistema/sistema.h"

namespace zv {

std::vector<InterfazRed> interfacesMulticast() {
  std::vector<InterfazRed> r;
  struct ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) != 0) return r;
  for (auto* i = lista; i; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_MULTICAST))
      continue;
    int familia = i->ifa_addr->sa_family;
    if (familia != AF_INET && familia != AF_INET6) continue;
    unsigned indice = ::if_nametoindex(i->ifa_name);
    if (indice == 0) continue;
    auto it = std::find_if(r.begin(), r.end(), [&](const InterfazRed& x) { return x.indice == indice; });
    if (it == r.end()) {
      r.push_back({indice, indice, {}, {}});
      it = r.end() - 1;
    }
    if (familia == AF_INET) {
      std::array<std::uint8_t, 4> a;
      std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
      it->v4.push_back(a);
    } else {
      std::array<std::uint8_t, 16> a;
      std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
      it->v6.push_back(a);
    }
  }
  ::freeifaddrs(lista);
  return r;
}

Error prepararSocketMulticast(std::intptr_t s, bool v6) {
  int fd = static_cast<int>(s), uno = 1;
  // Avahi enlaza el 5353 con las dos; basta que todos pongan SO_REUSEADDR para compartirlo.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno) != 0) return textoErrorSistema(errno);
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &uno, sizeof uno);
  int r = v6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &uno, sizeof uno)
             : ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &uno, sizeof uno);
  if (r != 0) return textoErrorSistema(errno);
  return std::nullopt;
}

std::ptrdiff_t recibirDatagrama(std::intptr_t s, std::uint8_t* destino, std::size_t cabe,
                                boost::asio::ip::udp::endpoint& origen, unsigned& interfaz) {
  sockaddr_storage de{};
  iovec iov{destino, cabe};
  alignas(cmsghdr) char control[256];
  msghdr m{};
  m.msg_name = &de;
  m.msg_namelen = sizeof de;
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(static_cast<int>(s), &m, MSG_DONTWAIT);
  if (n < 0) return -1;
  // Un datagrama mayor que el búfer llega cortado: se descarta entero.
  if (m.msg_flags & MSG_TRUNC) return 0;
  interfaz = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      interfaz = static_cast<unsigned>(info.ipi_ifindex);
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      in6_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      interfaz = info.ipi6_ifindex;
    }
  }
  if (m.msg_namelen > origen.capacity()) return 0;
  std::memcpy(origen.data(), &de, m.msg_namelen);
  origen.resize(m.msg_namelen);
  return n;
}

}  // namespace zv
