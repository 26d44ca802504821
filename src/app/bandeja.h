#pragma once
// El icono junto al reloj de un arranque en segundo plano, con una implementación
// por sistema (bandeja_windows.cpp, bandeja_linux.cpp). En Linux no hay icono: el
// programa escribe en su salida estándar y los fallos van a la de errores.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zv {

// Si este sistema pone el icono; sin él, un arranque en segundo plano escribe como uno normal.
bool hayBandeja();

struct AccionesBandeja {
  std::function<void()> abrirConfiguracion;  // también con doble clic en el icono
  std::function<void()> mostrarVentana;
  std::function<void()> salir;
};

class Bandeja {
 public:
  // Pone el icono con el texto de su globo (`consejo`) desde un hilo propio.
  Bandeja(std::string consejo, AccionesBandeja acciones);
  // Quita el icono y espera a su hilo.
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  void ponerConsejo(std::string consejo);
  // Una notificación desde el icono.
  void avisar(std::string titulo, std::string texto, bool grave = false);
  // Espera a que la última notificación se cierre, como mucho `tope`.
  void esperarAviso(std::chrono::milliseconds tope);
  // Lo quita ya; se puede llamar desde cualquier hilo, también al cerrarse la consola.
  void quitarIcono();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Un fallo al arrancar en segundo plano: una notificación que se deja leer (en
// Linux, la salida de errores); vuelve cuando se cierra.
void avisarFalloSinVentana(const std::string& titulo, const std::string& texto);

}  // namespace zv
