// multicast.h en Windows: GetAdaptersAddresses, SO_REUSEADDR y WSARecvMsg con IP_PKTINFO.
#include "sistema/win32.h"

#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <mswsock.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "sistema/multicast.h"
#include "sistema/sistema.h"

namespace zv {

std::vector<InterfazRed> interfacesMulticast() {
  std::vector<InterfazRed> r;
  auto buf = leerAdaptadores();
  if (!buf) return r;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || (a->Flags & IP_ADAPTER_NO_MULTICAST))
      continue;
    InterfazRed i;
    i.indice = a->IfIndex;
    i.indice6 = a->Ipv6IfIndex;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (!sa) continue;
      if (sa->sa_family == AF_INET) {
        std::array<std::uint8_t, 4> d;
        std::memcpy(d.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
        i.v4.push_back(d);
      } else if (sa->sa_family == AF_INET6) {
        std::array<std::uint8_t, 16> d;
        std::memcpy(d.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
        i.v6.push_back(d);
      }
    }
    if (!i.v4.empty() || !i.v6.empty()) r.push_back(std::move(i));
  }
  return r;
}

Error prepararSocketMulticast(std::intptr_t s, bool v6) {
  auto sock = static_cast<SOCKET>(s);
  // En Windows SO_REUSEADDR es lo que deja compartir el puerto con el cliente DNS del sistema o Bonjour.
  DWORD uno = 1;
  if (::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&uno), sizeof uno) != 0)
    return textoErrorSistema(::WSAGetLastError());
  int r = v6 ? ::setsockopt(sock, IPPROTO_IPV6, IPV6_PKTINFO, reinterpret_cast<const char*>(&uno), sizeof uno)
             : ::setsockopt(sock, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&uno), sizeof uno);
  if (r != 0) return textoErrorSistema(::WSAGetLastError());
  return std::nullopt;
}

namespace {

// WSARecvMsg no se exporta: se pide al proveedor de sockets, una vez.
LPFN_WSARECVMSG funcionRecvMsg(SOCKET s) {
  static std::once_flag una;
  static LPFN_WSARECVMSG f = nullptr;
  std::call_once(una, [s] {
    GUID guid = WSAID_WSARECVMSG;
    DWORD bytes = 0;
    LPFN_WSARECVMSG p = nullptr;
    if (::WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &p, sizeof p, &bytes, nullptr, nullptr) == 0)
      f = p;
  });
  return f;
}

}  // namespace

std::ptrdiff_t recibirDatagrama(std::intptr_t s, std::uint8_t* destino, std::size_t cabe,
                                boost::asio::ip::udp::endpoint& origen, unsigned& interfaz) {
  auto sock = static_cast<SOCKET>(s);
  LPFN_WSARECVMSG recibir = funcionRecvMsg(sock);
  if (!recibir) return -1;
  sockaddr_storage de{};
  WSABUF datos{static_cast<ULONG>(cabe), reinterpret_cast<CHAR*>(destino)};
  alignas(WSACMSGHDR) char control[256];
  WSAMSG m{};
  m.name = reinterpret_cast<LPSOCKADDR>(&de);
  m.namelen = sizeof de;
  m.lpBuffers = &datos;
  m.dwBufferCount = 1;
  m.Control.buf = control;
  m.Control.len = sizeof control;
  DWORD n = 0;
  if (recibir(sock, &m, &n, nullptr, nullptr) != 0) {
    // Un datagrama mayor que el búfer: se descarta entero.
    return ::WSAGetLastError() == WSAEMSGSIZE ? 0 : -1;
  }
  interfaz = 0;
  for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&m); c; c = WSA_CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      IN_PKTINFO info;
      std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
      interfaz = info.ipi_ifindex;
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      IN6_PKTINFO info;
      std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
      interfaz = info.ipi6_ifindex;
    }
  }
  if (static_cast<std::size_t>(m.namelen) > origen.capacity()) return 0;
  std::memcpy(origen.data(), &de, static_cast<std::size_t>(m.namelen));
  origen.resize(static_cast<std::size_t>(m.namelen));
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace zv
