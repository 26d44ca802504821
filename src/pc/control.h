#pragma once
// Parte portable del control del PC: lo que se decide igual en cualquier
// sistema. Lo que toca el sistema está en plataforma_*.cpp.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "config/config.h"

namespace zv {


// --- Procesos ---
struct Arranque {
  std::string programa;            // nombre suelto (se busca en PATH) o ruta
  std::vector<std::string> args;
  std::string carpeta = {};        // vacía: la del servidor
};
struct FalloArranque {
  std::string texto;               // redactado por el sistema
  bool faltaPrograma = false;      // no existe: se puede probar el siguiente
};

// --- Volumen del PC ---
struct LecturaVolumen {
  std::int64_t nivel = 0;  // 0 a 100
  bool silencio = false;
  bool operator==(const LecturaVolumen&) const = default;
};

// Lo que las acciones piden al sistema. Las pruebas cambian estas funciones
// para grabar las llamadas sin tocar el PC.
struct FuncionesPC {
  // Inicia sin esperar y sin dejar zombis.
  std::function<std::optional<FalloArranque>(const Arranque&)> iniciarProceso;
  // Un comando de aplicación (WM_APPCOMMAND) hacia el shell.
  std::function<Error(int comando)> comandoApp;
  // Una pulsación sintética (keybd_event): tecla virtual y banderas.
  std::function<Error(std::uint8_t tecla, std::uint32_t banderas)> pulsarTecla;
  std::function<void(std::chrono::milliseconds)> esperar;
  // Volumen y silencio de la salida de audio por defecto; nada si el PC no lo sabe decir.
  std::function<std::optional<LecturaVolumen>()> leerVolumen;
  // El nivel exacto (0 a 100); un error si no hay con qué, y entonces van los comandos de aplicación.
  std::function<Error(std::int64_t nivel)> fijarVolumen;
};
FuncionesPC& funcionesPC();  // las reales del sistema, salvo en pruebas

// Inicia y devuelve solo el texto del error.
Error iniciar(const std::string& programa, std::vector<std::string> args, std::string carpeta = {});
// Inicia el primero de la lista que exista; si no existe ninguno, el error del primero.
Error iniciarPrimero(const std::vector<Arranque>& candidatos);

// --- Rutas ---
enum class EstiloRuta { posix, windows };
// Une partes (las vacías no cuentan) y normaliza: separadores repetidos, "." y "..".
std::string unirRutas(const std::vector<std::string_view>& partes, EstiloRuta estilo);
std::string limpiarRuta(std::string_view ruta, EstiloRuta estilo);
// La ruta sin su última parte, normalizada; "." si no tiene carpeta.
std::string carpetaDeRuta(std::string_view ruta, EstiloRuta estilo);
bool tieneCarpeta(std::string_view ruta, EstiloRuta estilo);

// $NOMBRE, ${NOMBRE} y $1..$9, *, #, $, @, !, ?, -; los %NOMBRE% quedan como están.
std::string expandirRuta(std::string_view texto, const std::function<std::string(const std::string&)>& variable);

// Línea de órdenes que CommandLineToArgvW devuelve argumento por argumento.
std::string argumentoWindows(std::string_view arg);
std::string lineaOrdenesWindows(const std::vector<std::string>& argv);

// --- Búsqueda de programas ---
enum class TipoRuta { nada, archivo, carpeta };
struct SistemaArchivos {
  std::function<TipoRuta(const std::string&)> tipo;  // sigue los enlaces
  // Nombres de las subcarpetas (sin seguir enlaces); nada si no se puede listar.
  std::function<std::optional<std::vector<std::string>>(const std::string&)> subcarpetas;
};
// Dos pasadas: las raíces, y después un nivel de subcarpetas en orden de bytes.
std::string buscarEnRaices(const std::vector<std::string>& raices, const std::vector<std::string>& nombres,
                           const SistemaArchivos& fs, EstiloRuta estilo);

// --- Accesos ---
struct Abridores {
  std::function<Error(const std::string&)> conShell;  // dirección o documento
  std::function<Error()> ajustes;
  std::function<Error(const std::string&)> carpeta;
  std::function<std::string()> inicio;                 // carpeta personal
  std::function<std::string(const std::string&)> variable;
  std::function<std::string(const std::vector<std::string>&)> buscar;
  EstiloRuta estilo;
};
Resultado<std::string> abrirBoton(const Boton& b, const Abridores& a);

// --- Acciones rápidas, teclas multimedia, volumen ---
struct AccionesRapidas {
  std::function<Error()> ajustes, captura, bloquear, pantalla, silencio, explorador;
};
Resultado<std::string> accionRapidaCon(std::string_view valor, const AccionesRapidas& a);

inline constexpr int kAppSilencio = 8, kAppBajarVolumen = 9, kAppSubirVolumen = 10, kAppSiguiente = 11,
                     kAppAnterior = 12, kAppPlayPausa = 14;
inline constexpr const char* kMediaDesconocido = "control multimedia desconocido";
// El comando de aplicación de una tecla multimedia, sin mirar mayúsculas.
std::optional<int> comandoMedia(std::string_view valor);
std::int64_t nivelAcotado(std::int64_t nivel);
// Volumen a golpes de comando: 50 bajadas y luego (nivel + 1) / 2 subidas.
Error volumenPorPasos(std::int64_t nivel, const std::function<Error(int)>& comandoApp);
// El nivel exacto con `fijar` si se puede; si no, a pasos con `pasos` (si hay). Anota el nivel en cacheVolumen().
Error ajustarVolumenCon(std::int64_t nivel, const std::function<Error(std::int64_t)>& fijar,
                        const std::function<Error(int)>& pasos);
// "Volume: 0.37 [MUTED]" de `wpctl get-volume`.
std::optional<LecturaVolumen> leerSalidaWpctl(std::string_view salida);
// `pactl get-sink-volume` ("front-left: 24248 /  37% / -25.91 dB, ...") y `pactl get-sink-mute` ("Mute: yes").
std::optional<LecturaVolumen> leerSalidaPactl(std::string_view volumen, std::string_view silencio);

// La última lectura del volumen. Una petición nunca espera a una lectura (en Linux arranca un programa): si la
// que hay tiene más de `kVida`, se pide otra aparte y se contesta con la que había, que deja de valer a los
// `kCaducidad`. Así varias tabletas que preguntan a la vez no arrancan un programa por petición.
class CacheVolumen {
 public:
  using Reloj = std::chrono::steady_clock;
  using Leer = std::function<std::optional<LecturaVolumen>()>;
  // Corre la tarea aparte; false si no pudo.
  using Lanzar = std::function<bool(std::function<void()>)>;
  static constexpr std::chrono::milliseconds kVida{1000}, kCaducidad{30000}, kAbandono{10000};

  CacheVolumen(Leer leer, Lanzar lanzar, std::function<Reloj::time_point()> ahora = Reloj::now);
  std::optional<LecturaVolumen> actual();
  // Lo que el propio programa acaba de pedir: vale ya, sin esperar a la próxima lectura.
  void anotarNivel(std::int64_t nivel);
  void alternarSilencio();
  // Lo que el sistema avisa que cambió (Core Audio, `pactl subscribe`).
  void anotar(const LecturaVolumen& l);
  // Se llama con cada valor nuevo, ya sin el candado; se pone una vez, antes de atender.
  void alCambiar(std::function<void(const LecturaVolumen&)> aviso);

 private:
  void terminar(std::uint64_t turno, std::uint64_t sello, std::optional<LecturaVolumen> r);
  // Con mu_ tomado: el valor nuevo, y si cambió, lo que hay que avisar.
  std::optional<LecturaVolumen> poner(const LecturaVolumen& l);
  void avisar(const std::optional<LecturaVolumen>& l);
  std::function<void(const LecturaVolumen&)> aviso_;
  Leer leer_;
  Lanzar lanzar_;
  std::function<Reloj::time_point()> ahora_;
  std::mutex mu_;
  std::optional<LecturaVolumen> valor_;
  std::optional<Reloj::time_point> cuando_;     // de valor_; nada: sin lectura todavía
  std::uint64_t turno_ = 0, enCurso_ = 0;       // lecturas lanzadas; la que está fuera (0: ninguna)
  Reloj::time_point lanzadaEn_{};
  std::uint64_t sello_ = 0, aceptado_ = 0;      // anotaciones; última lectura tomada
};
CacheVolumen& cacheVolumen();  // con funcionesPC().leerVolumen, un hilo por lectura

// Sigue el volumen de la salida por defecto en un hilo propio mientras vive, y
// apunta cada cambio en cacheVolumen(). Lo que cuesta leer (Linux sin avisos del
// sistema) solo se hace mientras `hayOyentes`. Cómo se vigila es de cada sistema
// (plataforma_*.cpp).
class VigiaVolumen {
 public:
  explicit VigiaVolumen(std::function<bool()> hayOyentes);
  ~VigiaVolumen();
  VigiaVolumen(const VigiaVolumen&) = delete;
  VigiaVolumen& operator=(const VigiaVolumen&) = delete;
  // Espera `t` o hasta que lo paren; true si lo pararon.
  bool esperar(std::chrono::milliseconds t);

 private:
  void correr();
  void vigilar();  // una vuelta mientras haya oyentes; vuelve al pararlo
  std::function<bool()> hayOyentes_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool parar_ = false;
  std::thread hilo_;
};

// Win + Mayús + S, con 60 ms entre pulsar y soltar.
Error acordeCaptura(const FuncionesPC& f);

// --- Estado del PC ---
struct TiemposCPU {
  std::uint64_t idle = 0, kernel = 0, user = 0;  // el de núcleo incluye el ocioso
};
// La muestra anterior y la última carga, bajo un solo candado.
class MuestreadorCPU {
 public:
  // Toma la muestra con `leer` dentro del candado: dos peticiones nunca mezclan muestras.
  double muestra(const std::function<std::optional<TiemposCPU>()>& leer);

 private:
  std::mutex mu_;
  std::uint64_t ultimoIdle_ = 0, ultimoKernel_ = 0, ultimoUser_ = 0;
  double ultimoCPU_ = 0;
};
MuestreadorCPU& muestreadorCPU();

struct LecturasPC {
  double cpu = 0;
  std::optional<std::uint64_t> memTotal, memDisponible;
  std::optional<std::uint64_t> discoTotal, discoLibre;
  std::uint64_t arranqueMs = 0;  // 0: sin dato
  std::vector<std::string> ips;
  std::optional<LecturaVolumen> volumen;
};
// El objeto de "/api/estado" sin `version` ni `ciudad`.
Json armarEstado(const LecturasPC& l);

}  // namespace zv
