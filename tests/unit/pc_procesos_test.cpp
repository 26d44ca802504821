// Procesos de verdad: un guion deja una marca con lo que vio al arrancar.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <thread>

#include "comun.h"
#include "pc/api.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"
#include "pc_comun.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

// The marks go to marca.tmp in the working directory and are then renamed, so whoever polls for
// marca finds it complete. The descriptors are read before the group redirects its output, or
// descriptor 1 would show marca.tmp. Cutting the stat text after its last closing parenthesis
// leaves state, parent, group and session, so the fourth word equals $$ only in a process that
// leads its own session.
const char* kGuion = R"(#!/bin/sh
e0=$(readlink /proc/$$/fd/0)
e1=$(readlink /proc/$$/fd/1)
e2=$(readlink /proc/$$/fd/2)
if [ -e "/proc/$$/fd/$ZV_FD" ]; then fd=abierto; else fd=cerrado; fi
cuarto() { echo "$4"; }
stat=$(cat /proc/$$/stat)
sesion=$(cuarto ${stat##*) })
{
  pwd
  for a in "$@"; do printf '[%s]\n' "$a"; done
  echo "$e0 $e1 $e2"
  echo "fd $fd"
  if [ "$sesion" = "$$" ]; then echo "sesion propia"; else echo "sesion heredada"; fi
} > marca.tmp
mv marca.tmp marca
echo "a la salida estándar"
)";

std::string crearGuion(const std::string& carpeta, const std::string& nombre, const char* texto) {
  std::filesystem::create_directories(carpeta);
  std::string ruta = carpeta + "/" + nombre;
  prueba::escribir(ruta, texto);
  ::chmod(ruta.c_str(), 0755);
  return ruta;
}

// Polls every 25 ms for about 5 s. It reads even after giving up, so a mark that never came ends
// as a mismatch in the caller's comparison and not as a hang.
std::string esperarArchivo(const std::string& ruta) {
  for (int i = 0; i < 200 && !std::filesystem::exists(ruta); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return prueba::leer(ruta);
}

// Hijos de este proceso que han terminado y nadie ha recogido.
int zombis() {
  int n = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("/proc"), ::closedir);
  while (auto* e = ::readdir(d.get())) {
    std::string texto = prueba::leer(std::string("/proc/") + e->d_name + "/stat");
    // The command name sits in parentheses and may itself hold blanks or parentheses, so parsing
    // starts after the last one. Entries of /proc that are not processes yield no such text and
    // are skipped.
    auto p = texto.rfind(')');
    if (p == std::string::npos) continue;
    char estado = 0;
    int padre = 0;
    if (std::sscanf(texto.c_str() + p + 1, " %c %d", &estado, &padre) == 2 && padre == ::getpid() && estado == 'Z') ++n;
  }
  return n;
}

// A child that has just exited is a zombie until it is reaped, so a count above zero is retried
// for about 5 s before it counts as a failure.
bool sinZombis() {
  for (int i = 0; i < 200; ++i) {
    if (zombis() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Un descriptor que el servidor tendría abierto sin O_CLOEXEC.
class DescriptorHeredable {
 public:
  // Without O_CLOEXEC the descriptor survives an exec, so the launch has to close it for the
  // child. ZV_FD tells kGuion which number to look for.
  DescriptorHeredable() : fd_(::open("/dev/null", O_RDONLY)), var_("ZV_FD", std::to_string(fd_).c_str()) {}
  ~DescriptorHeredable() { ::close(fd_); }

 private:
  // Must stay declared before var_, whose initialiser uses the opened number.
  int fd_;
  prueba::VariableTemporal var_;
};

}  // namespace

TEST(ProcesosLinux, ProgramaEnSuCarpetaConSusArgumentos) {
  CarpetaTemporal t;
  DescriptorHeredable fd;
  std::string carpeta = t.archivo("con blancos y ñ");
  std::string guion = crearGuion(carpeta, "guion de prueba", kGuion);
  Boton b;
  b.Nombre = "Guion";
  b.Tipo = "programa";
  b.Target = guion;
  // Each argument comes back in brackets on its own line, so the empty one shows as [] and a shell
  // that expanded $HOME or split "a b" would change the mark.
  b.Args = {"a b", "", "$HOME", "\"c\" \\d", "ñandú", "--x=1"};
  auto r = ejecutarBoton(b);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.valor, "Abriendo Guion");
  EXPECT_EQ(esperarArchivo(carpeta + "/marca"), carpeta +
                                                     "\n[a b]\n[]\n[$HOME]\n[\"c\" \\d]\n[ñandú]\n[--x=1]\n"
                                                     "/dev/null /dev/null /dev/null\nfd cerrado\nsesion propia\n");
  EXPECT_TRUE(sinZombis());
}

TEST(ProcesosLinux, CajaDeEscenaPorElManejador) {
  CarpetaTemporal t;
  DescriptorHeredable fd;
  prueba::estadoLimpio(t);
  std::string carpeta = t.archivo("escena");
  std::string guion = crearGuion(carpeta, "caja.sh", kGuion);
  Widget w;
  w.ID = "escena-1";
  w.Tipo = "escena";
  w.Opciones = mapaLibre(Json{{"extras", Json::array({Json{{"id", "c1"}, {"tipo", "acceso"}, {"tipo_acceso", "programa"},
                                                            {"nombre", "Caja"}, {"target", "$ZV_CARPETA/caja.sh"}}})}});
  instalarConfig([&](const Config& c) {
    Config n = c;
    n.Widgets = std::make_shared<const std::vector<Widget>>(std::vector<Widget>{w});
    return n;
  });
  // The target in c1 still holds $ZV_CARPETA as text, so the variable must exist before accion
  // launches it. The box has no arguments, hence no bracketed lines in the mark.
  prueba::VariableTemporal var("ZV_CARPETA", carpeta.c_str());
  Peticion p;
  p.metodo = "POST";
  p.cuerpo = R"({"accion":"boton","id":"c1"})";
  auto r = accion(p);
  EXPECT_EQ(r.cuerpo, "{\"mensaje\":\"Abriendo Caja\"}\n");
  EXPECT_EQ(esperarArchivo(carpeta + "/marca"), carpeta + "\n/dev/null /dev/null /dev/null\nfd cerrado\nsesion propia\n");
  EXPECT_TRUE(sinZombis());
}

TEST(ProcesosLinux, NoSeEsperaAlProceso) {
  CarpetaTemporal t;
  // The script gives sigue 400 rounds of 25 ms, about 10 s, and the test writes that file only
  // after ejecutarBoton returns. A launch that blocked until exit would let the rounds run out and
  // leave "me esperaron". Both names are relative, so the script must also run in its own folder.
  std::string guion = crearGuion(t.ruta(), "espera.sh", R"(#!/bin/sh
i=0
while [ ! -e sigue ] && [ $i -lt 400 ]; do sleep 0.025; i=$((i+1)); done
if [ -e sigue ]; then echo hecho > marca; else echo "me esperaron" > marca; fi
)");
  Boton b;
  b.Nombre = "Espera";
  b.Tipo = "programa";
  b.Target = guion;
  auto r = ejecutarBoton(b);
  ASSERT_FALSE(r.error);
  prueba::escribir(t.archivo("sigue"), "");
  EXPECT_EQ(esperarArchivo(t.archivo("marca")), "hecho\n");
  EXPECT_TRUE(sinZombis());
}

TEST(ProcesosLinux, ErroresDeArranque) {
  CarpetaTemporal t;
  prueba::escribir(t.archivo("documento.txt"), "hola");
  std::filesystem::create_directories(t.archivo("carpeta"));
  // PATH holds just the temporary folder, so playerctl, loginctl and wpctl are not found even on a
  // machine that has them.
  prueba::VariableTemporal path("PATH", t.ruta().c_str());
  struct Caso {
    Arranque a;
    std::string texto;
    bool falta;
  } casos[] = {
      {{"zv-no-existe", {}}, "zv-no-existe: No such file or directory", true},
      {{t.archivo("no-existe"), {}}, t.archivo("no-existe") + ": No such file or directory", true},
      {{t.archivo("documento.txt"), {}}, t.archivo("documento.txt") + ": Permission denied", false},
      {{t.archivo("carpeta"), {}}, t.archivo("carpeta") + ": Permission denied", false},
  };
  // A name or path that does not exist sets faltaPrograma; a file without execute permission and a
  // directory give Permission denied and leave it false.
  for (const auto& c : casos) {
    auto f = funcionesPC().iniciarProceso(c.a);
    ASSERT_TRUE(f) << c.a.programa;
    EXPECT_EQ(f->texto, c.texto);
    EXPECT_EQ(f->faltaPrograma, c.falta) << c.a.programa;
  }
  // Sin ayudante en el PATH la acción da su error de arranque.
  EXPECT_EQ(teclaMedia("play"), Error("playerctl: No such file or directory"));
  EXPECT_EQ(accionRapida("bloquear").error, Error("loginctl: No such file or directory"));
  EXPECT_EQ(ajustarVolumen(30), Error("wpctl: No such file or directory"));
  Boton b;
  b.Nombre = "Doc";
  b.Tipo = "programa";
  b.Target = t.archivo("documento.txt");
  EXPECT_EQ(ejecutarBoton(b).error, Error("No se pudo abrir Doc: " + t.archivo("documento.txt") + ": Permission denied"));
}

TEST(ProcesosLinux, AyudanteDelPathConSusArgumentos) {
  CarpetaTemporal t;
  std::string bin = t.archivo("bin");
  crearGuion(bin, "xdg-open", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$ZV_MARCA\"\n");
  prueba::VariableTemporal path("PATH", (bin + ":/usr/bin:/bin").c_str());
  prueba::VariableTemporal marca("ZV_MARCA", t.archivo("marca").c_str());
  // Nada de lo que escribe el usuario llega a xdg-open como una opción.
  struct Caso {
    const char* tipo;
    std::string target, recibido, mensaje;
  } casos[] = {
      {"url", "https://ejemplo.org/a b?c=\"d\"&e", "[https://ejemplo.org/a b?c=\"d\"&e]", "Abriendo Web en el PC"},
      {"url", "--help", "[./--help]", "Abriendo Web en el PC"},
      {"carpeta", "-x", "[./-x]", "Abriendo carpeta"},
      {"carpeta", "/tmp/-x", "[/tmp/-x]", "Abriendo carpeta"},
  };
  for (const auto& c : casos) {
    // Without this the next wait would return at once with the arguments of the previous case.
    std::filesystem::remove(t.archivo("marca"));
    Boton b;
    b.Nombre = "Web";
    b.Tipo = c.tipo;
    b.Target = c.target;
    auto r = ejecutarBoton(b);
    EXPECT_EQ(r.valor, c.mensaje) << c.target;
    EXPECT_EQ(esperarArchivo(t.archivo("marca")), c.recibido) << c.target;
  }
  EXPECT_TRUE(sinZombis());
}
