#pragma once
// Lo que el programa escribe en su consola. Hasta saber si este proceso atiende
// se retiene en memoria: si otro ZUNEL Vizi ya tiene el puerto no se abre ninguna
// ventana. En segundo plano se guarda hasta que se pide la ventana.
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace zv {

class Salida {
 public:
  // `conVentana`: si lo retenido que nadie soltó sale al terminar (no en segundo plano con icono).
  explicit Salida(bool conVentana);
  ~Salida();
  Salida(const Salida&) = delete;
  Salida& operator=(const Salida&) = delete;

  // Abre la consola y suelta lo retenido; lo que sigue va directo a ella.
  void abrir();
  // Otro ZUNEL Vizi ya atiende: lo retenido no sale.
  void descartar();
  // Sin ventana hasta que se pida: lo retenido y las líneas siguientes esperan.
  void ocultar();
  // Una línea escrita tras el arranque, entera aunque escriban varios hilos.
  void linea(std::string_view texto);
  // "Mostrar la ventana": una consola con lo de antes del cartel, el cartel al día
  // y las líneas de después; abierta ya, la trae al frente.
  void mostrarVentana(const std::function<void(std::ostream&)>& cartel);

 private:
  enum class Estado { reteniendo, abierta, oculta, descartada };
  void soltar();

  std::mutex mu_;
  Estado estado_ = Estado::reteniendo;
  bool conVentana_;
  std::ostringstream retenido_;
  std::streambuf* original_;
  std::string previas_;
  std::deque<std::string> posteriores_;
};

}  // namespace zv
