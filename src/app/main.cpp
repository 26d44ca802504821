#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/bandeja.h"
#include "app/consola.h"
#include "app/identidad.h"
#include "app/inicio.h"
#include "app/rutas.h"
#include "app/salida.h"
#include "app/vivo.h"
#include "auth/auth.h"
#include "auth/tabletas.h"
#include "config/config.h"
#include "http/servidor.h"
#include "pc/plataforma.h"
#include "sistema/arranque.h"
#include "sistema/consola.h"
#include "sistema/mdns.h"
#include "sistema/sistema.h"

using namespace zv;

namespace {

int salirSinAzar(bool sinVentana) {
  // Un PIN o un secreto adivinables dejarían entrar a cualquiera de la red.
  const char* texto = "No se pudo obtener un número aleatorio seguro del sistema. "
                      "ZUNEL Vizi no puede proteger el acceso y se cierra.";
  if (sinVentana) avisarFalloSinVentana("ZUNEL Vizi no pudo iniciarse", texto);
  std::cout << texto << "\n";
  std::cout.flush();
  return 1;
}

// Cualquier otra opción se ignora, como siempre.
bool pideSegundoPlano(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == kOpcionSegundoPlano) return true;
  return false;
}

std::string direccionConfigurar(std::int64_t puerto) {
  return "http://localhost:" + std::to_string(puerto) + "/configurar";
}

std::string consejo(const std::string& pin) { return "ZUNEL Vizi \u00b7 PIN " + pin; }

// Otro ZUNEL Vizi ya atiende en el puerto: quien lo abrió a mano ve su configuración.
int dejarALaOtraCopia(Salida& salida, bool fondo, std::int64_t puerto) {
  salida.descartar();
  if (fondo) return 0;
  Error e = abrirConShell(direccionConfigurar(puerto));
  if (!e) return 0;
  abrirConsola();
  std::cout << "ZUNEL Vizi ya está abierto, pero no se pudo abrir el navegador (" << *e << ").\n"
            << "Su configuración está en " << direccionConfigurar(puerto) << "\n"
            << "Pulsa Enter para salir.\n"
            << std::flush;
  esperarEnter();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fondo = pideSegundoPlano(argc, argv);
  // En segundo plano con icono no hay ventana hasta que se pida.
  const bool sinVentana = fondo && hayBandeja();
  Salida salida(!sinVentana);
  if (fondo) {
    // Al iniciar sesión la carpeta de trabajo es cualquiera: los ajustes son los de junto al programa.
    std::string exe = rutaEjecutable();
    if (!exe.empty()) (void)cambiarCarpetaActual(carpetaDe(exe));
  }
  cargarConfig();
  bool habiaSecreto = false;
  if (!cargarSecreto(&habiaSecreto)) return salirSinAzar(sinVentana);
  if (auto aviso = cargarTabletas(habiaSecreto)) std::cout << *aviso << "\n";

  Config inicial = copiaConfig();
  std::int64_t puerto = inicial.Puerto;
  std::string pin = inicial.PIN;
  if (!pinFijoValido(pin)) {
    std::cout << "El PIN fijo de config.json no son cuatro cifras; en esta sesión se usa uno al azar.\n";
    pin.clear();
  }
  if (pin.empty()) {
    auto nuevo = nuevoPIN();
    if (!nuevo) return salirSinAzar(sinVentana);
    pin = *nuevo;
  }
  ponerPinActual(pin);

  // Viven más que el servidor: al salir, un guardado a medias termina en un trabajador
  // que aún atiende con las rutas y cambia el consejo del icono.
  std::atomic<bool> saliendo{false};
  std::optional<Bandeja> bandeja;
  // El respondedor avisa desde su hilo, quizá antes de que exista el icono.
  std::atomic<Bandeja*> conIcono{nullptr};
  std::optional<RespondedorMdns> mdns;
  Rutas rutas;
  Servidor servidor;
  if (Error error = servidor.escuchar(puerto)) {
    if (contestaZunelVizi(puerto)) return dejarALaOtraCopia(salida, fondo, puerto);
    if (fondo) {
      if (!sinVentana) {
        salida.abrir();
        imprimirBanner(std::cout, puerto, pinActual(), ipsLocales());
      }
      avisarFalloSinVentana("ZUNEL Vizi no pudo iniciarse", textoFalloInicio(*error));
      return 1;
    }
    salida.abrir();
    imprimirBanner(std::cout, puerto, pinActual(), ipsLocales());
    imprimirFalloInicio(std::cout, *error);
    esperarEnter();
    return 1;
  }

  // Solo la copia que atiende contesta por el nombre.
  mdns.emplace(RespondedorMdns::Opciones{[&salida, &conIcono](std::string_view linea) {
    salida.linea(fechaHoraLocal() + "  " + std::string(linea));
    if (Bandeja* b = conIcono.load()) b->avisar("ZUNEL Vizi", std::string(linea));
  }});
  mdns->usarNombre(nombreRedDe(inicial));
  ponerNombreLocal([&mdns] { return mdns->nombre(); });
  conectarGuardado({pasoInicioDeSesion(inicial.AbrirAlIniciar),
                    [&bandeja](const Config&, Json&) {
                      if (bandeja) bandeja->ponerConsejo(consejo(pinActual()));
                    },
                    [&mdns](const Config& c, Json&) { mdns->usarNombre(nombreRedDe(c)); }});
  std::shared_ptr<EnVivo> vivo = arrancarEnVivo();
  rutas = construirRutas(puerto, [vivo](const Peticion& r) { return vivo->atender(r); });
  if (sinVentana) {
    salida.ocultar();
    AccionesBandeja acciones;
    acciones.abrirConfiguracion = [&bandeja, puerto] {
      if (Error e = abrirConShell(direccionConfigurar(puerto)))
        bandeja->avisar("ZUNEL Vizi", "No se pudo abrir el navegador: " + *e);
    };
    acciones.mostrarVentana = [&salida, &mdns, puerto] {
      salida.mostrarVentana([puerto, &mdns](std::ostream& o) {
        imprimirBanner(o, puerto, pinActual(), ipsLocales(), mdns->nombre());
      });
    };
    // Solo la primera vez: después el servidor puede estar ya deshaciéndose.
    acciones.salir = [&servidor, &saliendo] {
      if (!saliendo.exchange(true)) servidor.parar();
    };
    bandeja.emplace(consejo(pinActual()), std::move(acciones));
    conIcono = &*bandeja;
    alCerrarConsola([&bandeja] { bandeja->quitarIcono(); });
  } else {
    salida.abrir();
    imprimirBanner(std::cout, puerto, pinActual(), ipsLocales(), mdns->nombre());
  }
  auto avisar = [&salida, &bandeja](std::string_view linea) {
    salida.linea(linea);
    if (bandeja) bandeja->avisar("ZUNEL Vizi", std::string(linea));
  };
  ponerAvisoConsola(avisar);
  // Si movieron la carpeta del programa, la entrada de inicio apunta a la de antes.
  if (inicial.AbrirAlIniciar)
    if (Error e = ajustarInicioDeSesion(true)) avisar(*e);

  servidor.servir([&rutas](const Peticion& r) { return rutas.atenderTrasPrevia(r); },
                  [&rutas](const Peticion& r) { return rutas.bloquea(r); },
                  [&rutas](const Peticion& r) { return rutas.previa(r); });
  alCerrarConsola({});
  mdns->despedirse();
  ponerNombreLocal({});
  return 0;
}
