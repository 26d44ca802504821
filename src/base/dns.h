#pragma once
// Mensajes de DNS multicast (NOMBRE.local): leer lo que llega, decidir qué se
// contesta y escribir la respuesta. Solo bytes: nada de red ni de reloj.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::dns {

inline constexpr std::uint16_t kTipoA = 1, kTipoAAAA = 28, kTipoNSEC = 47, kTipoTodos = 255;
inline constexpr std::uint16_t kClaseIN = 1;
inline constexpr std::uint16_t kPuerto = 5353;
// Los registros de un equipo viven dos minutos en las cachés; las respuestas a
// consultas de otro puerto (clientes DNS corrientes), como mucho 10 s.
inline constexpr std::uint32_t kVida = 120, kVidaLegada = 10;
// Más no cabe en un datagrama de la red local sin fragmentar (RFC 6762, 17).
inline constexpr std::size_t kMaxMensaje = 9000;

// Un nombre en minúsculas, etiquetas unidas por ".", sin punto final. Un punto
// o un byte raro dentro de una etiqueta va como \ y dos cifras hexadecimales:
// así nunca se confunde con un nombre de más etiquetas.
struct Pregunta {
  std::string nombre;
  std::uint16_t tipo = 0, clase = 0;
  bool unicast = false;  // el bit QU: se pide la respuesta directa
};

struct Registro {
  std::string nombre;
  std::uint16_t tipo = 0, clase = kClaseIN;
  bool exclusivo = false;  // el bit de vaciar la caché: el registro es solo de quien lo da
  std::uint32_t vida = 0;
  std::vector<std::uint8_t> datos;  // tal cual; los nombres dentro de los datos no se expanden
};

struct Mensaje {
  std::uint16_t id = 0, banderas = 0;
  std::vector<Pregunta> preguntas;
  std::vector<Registro> respuestas, autoridad, adicionales;

  bool esRespuesta() const { return (banderas & 0x8000) != 0; }
  unsigned operacion() const { return (banderas >> 11) & 0xF; }
  unsigned codigo() const { return banderas & 0xF; }
};

// Nada si el paquete está mal formado: cortado, con punteros que dan vueltas o
// apuntan hacia delante, nombres demasiado largos o cuentas que no caben.
std::optional<Mensaje> leerMensaje(const std::uint8_t* datos, std::size_t n);
// Sin compresión; vacío si algo no se puede escribir (una etiqueta de más de 63).
std::vector<std::uint8_t> escribirMensaje(const Mensaje& m);

// "Mi_PC" → "mi-pc": minúsculas y "-" en lugar de cada carácter fuera de a-z,
// 0-9 y "-". Cabe en una etiqueta (63 bytes); vacío si no queda letra ni cifra.
std::string sanearNombre(std::string_view nombre);
// La base con el sufijo de un choque (2 → "pc-2"), recortada para que quepa.
std::string nombreConNumero(const std::string& base, unsigned numero);

using IPv4 = std::array<std::uint8_t, 4>;
using IPv6 = std::array<std::uint8_t, 16>;

// Lo que este equipo anuncia en una interfaz.
struct Propio {
  std::string nombre;  // "pc.local"
  std::vector<IPv4> v4;
  std::vector<IPv6> v6;
};

// Los registros A y AAAA de `p`, con la vida dada y el bit de exclusivos.
std::vector<Registro> registrosDe(const Propio& p, std::uint32_t vida);

// La contestación a una consulta llegada por una interfaz, o nada si no toca
// contestar (no pregunta por nosotros, ya lo sabe, no es una consulta).
struct Contestacion {
  Mensaje mensaje;
  bool directa = false;  // al remitente, no al grupo
};
// `puertoOrigen`: el del remitente; otro que 5353 es un cliente corriente.
std::optional<Contestacion> contestar(const Mensaje& consulta, const Propio& p, std::uint16_t puertoOrigen);

// Otro equipo dice tener `nombre` con datos que no son los nuestros: en una
// respuesta, o en la sonda de quien lo está tomando y gana el desempate.
// `nuestros`: todas nuestras direcciones, de cualquier interfaz.
bool hayChoque(const Mensaje& m, const std::string& nombre, const Propio& nuestros);

// La sonda (RFC 6762, 8.1): pregunta por el nombre con lo que queremos en autoridad.
Mensaje sonda(const Propio& p, bool unicast);
// El anuncio y la despedida (vida 0).
Mensaje anuncio(const Propio& p, std::uint32_t vida);

}  // namespace zv::dns
