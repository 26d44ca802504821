#pragma once
// La consola del programa, con una implementación por sistema (consola_linux.cpp,
// consola_windows.cpp). En Linux es la salida estándar tal cual. En Windows el
// programa no trae consola propia, para que un arranque en segundo plano no abra
// ninguna ventana: una salida redirigida (archivo, tubería) recibe UTF-8; si no,
// se toma la consola de quien lo arrancó o se abre una, y se le escribe en UTF-16,
// que es como se ven bien las tildes.
#include <functional>

namespace zv {

// Lleva std::cout a la consola del programa, y la abre si hace falta.
void abrirConsola();
// Una ventana de consola propia aunque la salida esté redirigida; si ya la hay,
// la trae al frente. false si no se pudo o si el sistema no tiene ventanas así.
bool abrirVentanaConsola();
// Espera una línea de la entrada (Enter) o su final.
void esperarEnter();
// `f` corre al cerrar el usuario la ventana de la consola, justo antes de que
// el sistema acabe el proceso.
void alCerrarConsola(std::function<void()> f);

}  // namespace zv
