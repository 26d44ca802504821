#pragma once
// PIN, secreto, token de sesión, entrada con PIN y control de acceso.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/http.h"

namespace zv {

extern std::string secreto;

// El PIN en vigor se lee y se cambia de una vez: nunca se ve a medias.
std::string pinActual();
void ponerPinActual(std::string pin);

// Un PIN nuevo de 1000 a 9999; vacío si falla la fuente aleatoria segura.
std::optional<std::string> nuevoPIN();
// Lee o crea el secreto. false solo si hace falta crearlo y falla la fuente aleatoria.
// `existia`: el archivo ya estaba (el programa ya había corrido en esta carpeta).
bool cargarSecreto(bool* existia = nullptr);
std::string tokenValido();

bool igualesTiempoConstante(std::string_view a, std::string_view b);

// Reloj del registro de intentos; las pruebas lo sustituyen.
using RelojLogin = std::function<std::chrono::steady_clock::time_point()>;
void ponerRelojLogin(RelojLogin reloj);
// Dónde sale el aviso de un ataque al PIN; las pruebas lo recogen.
using AvisoConsola = std::function<void(std::string_view linea)>;
void ponerAvisoConsola(AvisoConsola f);
void vaciarIntentos();
std::size_t cantidadIntentos();

Respuesta login(const Peticion& r);

// El código que lleva el QR de emparejamiento: "/api/login" lo acepta en lugar
// del PIN una sola vez y durante 10 minutos. Uno nuevo si el vigente se usó o venció.
struct CodigoEmparejamiento {
  std::string codigo;
  std::chrono::milliseconds queda;
};
std::optional<CodigoEmparejamiento> codigoEmparejamiento();
// "/api/emparejar": direcciones, puerto, PIN y código, solo para el propio PC.
Manejador emparejamiento(std::int64_t puerto);
// El nombre que el PC atiende en la red ("pc.local"), vacío si ninguno: un Host
// con él nombra este PC. Lo pone quien arma el programa.
void ponerNombreLocal(std::function<std::string()> f);
std::string nombreLocal();
// "/api/mudanza": una tableta emparejada pide un código para emparejar la
// dirección con el nombre del PC. Vale una vez y 2 minutos, como el del QR.
Respuesta mudanza(const Peticion& r);
// La petición viene de una página de este mismo PC en otra dirección (su IP o su
// nombre, el mismo puerto): la única a la que se le deja leer otra dirección.
bool origenDelPropioPC(const Peticion& r);
// "/api/permitir_pin": el propio PC vuelve a abrir el PIN cerrado por intentos desde la red.
Respuesta permitirPin(const Peticion& r);
bool pinBloqueado();
// "/api/tabletas": las emparejadas, y desconectar una o todas.
Respuesta tabletas(const Peticion& r);
bool esLocal(const Peticion& r);
bool autorizado(const Peticion& r);
Manejador conAuth(Manejador h);
// Lo mismo con solo las cabeceras: el rechazo sale antes de leer el cuerpo.
std::optional<Respuesta> guardiaToken(const Peticion& r);

// Filtros que corren antes de cualquier manejador. El primero exige que el Host
// nombre este PC; el segundo rechaza lo que cambia algo y viene de otra página.
std::optional<Respuesta> rechazoHostAjeno(const Peticion& r);
std::optional<Respuesta> rechazoOrigenAjeno(const Peticion& r);

}  // namespace zv
