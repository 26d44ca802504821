/*
 * Follows a button press from the phone's JSON body to the process that would be started on the
 * PC. decodificarAccion turns the body into a PeticionAccion, buscarAcceso finds the button among
 * widgets and scene boxes, and accion joins both and answers with a status and a message. The
 * tests of accion put widgets in the shared configuration with instalarWidgets and place a
 * SistemaFalso over the system functions, so starts are recorded instead of run. That fake must
 * exist before accion is called, and it puts the real functions back when it is destroyed.
 */
#include <gtest/gtest.h>

#include "comun.h"
#include "pc/api.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"
#include "pc_comun.h"

using namespace zv;
using prueba::post;
using prueba::SistemaFalso;

namespace {

Widget acceso(std::string id, std::string nombre, std::string tipo, std::string target) {
  Widget w;
  w.ID = std::move(id);
  w.Tipo = "acceso";
  w.Nombre = std::move(nombre);
  w.TipoAcceso = std::move(tipo);
  w.Target = std::move(target);
  return w;
}

// The extras value is passed through as given, which lets a case supply something that is not a
// list. mapaLibre gives the options the same sorted form that free maps have elsewhere.
Widget escena(std::string id, Json extras) {
  Widget w;
  w.ID = std::move(id);
  w.Tipo = "escena";
  w.Opciones = mapaLibre(Json{{"extras", std::move(extras)}});
  return w;
}

// Works on a copy of the current configuration, so the other settings survive, and swaps in a new
// immutable list instead of editing the old one. The lambda moves ws out, so it has to run just
// once per call.
void instalarWidgets(std::vector<Widget> ws) {
  instalarConfig([&](const Config& c) {
    Config n = c;
    n.Widgets = std::make_shared<const std::vector<Widget>>(std::move(ws));
    return n;
  });
}

}  // namespace

// A field with the wrong type, a fraction or a number out of range is left empty or 0 while the
// other fields are still read: with "nivel":1e400 the valor "x" survives. Broken or cut JSON gives
// an empty request. Keys match without regard to case, but an exact key wins over a variant, and
// the last exact duplicate wins: "x", "rapida" and "AcCion":"otra" end as "rapida".
TEST(DecodificarAccion, CamposYFallosSueltos) {
  struct Caso {
    std::string cuerpo;
    PeticionAccion esperada;
  } casos[] = {
      {R"({"accion":"boton","id":"acceso-1"})", {"boton", "acceso-1", "", 0}},
      {R"({"ACCION":"media","Valor":"play"})", {"media", "", "play", 0}},
      {R"({"accion":"volumen","nivel":40})", {"volumen", "", "", 40}},
      {R"({"accion":"volumen","nivel":"40"})", {"volumen", "", "", 0}},
      {R"({"accion":"volumen","nivel":50.5})", {"volumen", "", "", 0}},
      {R"({"accion":"volumen","nivel":99999999999999999999})", {"volumen", "", "", 0}},
      {R"({"accion":"boton","id":7})", {"boton", "", "", 0}},
      {R"({"accion":"volumen","nivel":1e400,"valor":"x"})", {"volumen", "", "x", 0}},
      {R"({"accion":"boton","id":"1e400","nivel":-1E999})", {"boton", "1e400", "", 0}},
      {R"({"accion":"x","accion":"rapida","AcCion":"otra","valor":"bloquear"})", {"rapida", "", "bloquear", 0}},
      {R"({"accion":"boton","id":"a"} y basura detrás)", {"boton", "a", "", 0}},
      {"", {}},
      {"{}", {}},
      {R"(["accion","boton"])", {}},
      {R"({"accion":"boton","id":"a")", {}},
      {std::string(R"({"accion":"boton","id":")") + std::string(8200, 'x') + "\"}", {}},
  };
  for (const auto& c : casos) {
    auto p = decodificarAccion(c.cuerpo);
    // One case is over 8200 bytes long, so the failure message shows just the first 80.
    EXPECT_EQ(p.Accion, c.esperada.Accion) << c.cuerpo.substr(0, 80);
    EXPECT_EQ(p.ID, c.esperada.ID) << c.cuerpo.substr(0, 80);
    EXPECT_EQ(p.Valor, c.esperada.Valor) << c.cuerpo.substr(0, 80);
    EXPECT_EQ(p.Nivel, c.esperada.Nivel) << c.cuerpo.substr(0, 80);
  }
}

TEST(DecodificarAccion, ElLimiteEsDe8192Bytes) {
  // Builds a valid body of exactly largo bytes. The opening text takes 24 bytes and the closing
  // quote and brace 2, so 8192 needs 8166 x's. largo must be at least 26, or the unsigned
  // subtraction wraps.
  auto cuerpoDe = [](std::size_t largo) {
    std::string c = R"({"accion":"boton","id":")";
    return c + std::string(largo - c.size() - 2, 'x') + "\"}";
  };
  ASSERT_EQ(cuerpoDe(8192).size(), 8192u);
  // The object closes on byte 8192, so what follows is ignored. One byte more and the closing
  // brace falls outside the limit, which leaves the JSON incomplete and the action empty.
  EXPECT_EQ(decodificarAccion(cuerpoDe(8192) + "  más bytes").Accion, "boton");
  EXPECT_EQ(decodificarAccion(cuerpoDe(8193)).Accion, "");
}

// The search goes through the list in order and into each scene's boxes as it meets them, so
// position decides between equal ids, not whether the match is a widget or a box. The scene's own
// id does not count, and list entries that are not objects, such as 1 or "x", are skipped.
TEST(BuscarAcceso, OrdenDeLaLista) {
  Json caja = {{"id", "x"}, {"tipo", "acceso"}, {"tipo_acceso", "url"}, {"nombre", "Caja"}, {"target", "https://c"}};
  Json cajaB = {{"id", "x"}, {"tipo", "acceso"}, {"tipo_acceso", "url"}, {"nombre", "Caja B"}, {"target", "https://b"}};
  Widget oculto = acceso("x", "Oculto", "url", "https://o");
  oculto.Visible = false;
  struct Caso {
    const char* nombre;
    std::vector<Widget> widgets;
    const char* nombreEsperado;  // nullptr: ninguno
  } casos[] = {
      {"el widget antes que la escena", {acceso("x", "Widget", "url", "u"), escena("e", Json::array({caja}))}, "Widget"},
      {"la escena antes que el widget", {escena("e", Json::array({caja})), acceso("x", "Widget", "url", "u")}, "Caja"},
      {"la primera caja de la primera escena",
       {escena("e1", Json::array({1, "x", caja, cajaB})), escena("e2", Json::array({cajaB}))}, "Caja"},
      {"el id de la escena no cuenta", {escena("x", Json::array({cajaB}))}, "Caja B"},
      {"caja de otro tipo no vale", {escena("e", Json::array({Json{{"id", "x"}, {"tipo", "texto"}}}))}, nullptr},
      {"id que no es texto no vale", {escena("e", Json::array({Json{{"id", 5}, {"tipo", "acceso"}}}))}, nullptr},
      {"extras que no es lista", {escena("e", Json{{"id", "x"}})}, nullptr},
      {"widget de otro tipo con el id", {[] { Widget w = acceso("x", "Reloj", "", ""); w.Tipo = "reloj"; return w; }()}, nullptr},
      {"un widget oculto también se lanza", {oculto}, "Oculto"},
      {"id con otras mayúsculas no es el mismo", {acceso("X", "Mayúscula", "url", "")}, nullptr},
      {"lista vacía", {}, nullptr},
  };
  for (const auto& c : casos) {
    auto b = buscarAcceso(c.widgets, "x");
    // An expected miss must stop here, since the checks below dereference the result.
    if (!c.nombreEsperado) {
      EXPECT_FALSE(b) << c.nombre;
      continue;
    }
    ASSERT_TRUE(b) << c.nombre;
    EXPECT_EQ(b->Nombre, c.nombreEsperado) << c.nombre;
  }
}

namespace {

// Flattens a button into one list so that a single comparison covers every field tested. The size
// of Buscar goes in before the two lists to mark where one ends: without it, Buscar {a} with Args
// {b} would look the same as Buscar {a, b} with no Args.
std::vector<std::string> campos(const Boton& b) {
  std::vector<std::string> r = {b.ID, b.Nombre, b.Icono, b.Color, b.Tipo, b.Target};
  r.push_back(std::to_string(b.Buscar.size()));
  r.insert(r.end(), b.Buscar.begin(), b.Buscar.end());
  r.insert(r.end(), b.Args.begin(), b.Args.end());
  return r;
}

}  // namespace

TEST(BuscarAcceso, CamposDelMosaicoYDeLaCaja) {
  Widget w = acceso("a1", "Notas", "programa", "/opt/notas");
  w.Icono = "N";
  w.Color = "#fff";
  w.Buscar = {"notas", "gedit"};
  w.Args = {"--nueva", "a b"};
  // This box mixes in wrong types on purpose. The numeric nombre becomes empty, the 2 inside
  // buscar is dropped so that two entries remain, and args is not carried over to the button,
  // though a widget's Args are.
  Json caja = {{"id", "c1"},        {"tipo", "acceso"},  {"tipo_acceso", "programa"}, {"nombre", 3},
               {"icono", "I"},      {"color", "#000"},   {"target", "/x"},             {"buscar", {"uno", 2, "dos"}},
               {"args", {"no"}}};
  // A buscar that is text instead of a list counts as empty, and the button is still found.
  Json cajaSinLista = caja;
  cajaSinLista["buscar"] = "no es lista";
  struct Caso {
    std::vector<Widget> widgets;
    const char* id;
    std::vector<std::string> esperado;  // id, nombre, icono, color, tipo, target, n.º de buscar, buscar, args
  } casos[] = {
      {{w}, "a1", {"a1", "Notas", "N", "#fff", "programa", "/opt/notas", "2", "notas", "gedit", "--nueva", "a b"}},
      {{escena("e", Json::array({caja}))}, "c1", {"c1", "", "I", "#000", "programa", "/x", "2", "uno", "dos"}},
      {{escena("e", Json::array({cajaSinLista}))}, "c1", {"c1", "", "I", "#000", "programa", "/x", "0"}},
  };
  for (const auto& c : casos) {
    auto b = buscarAcceso(c.widgets, c.id);
    ASSERT_TRUE(b) << c.id;
    EXPECT_EQ(campos(*b), c.esperado);
  }
}

// Action names must match exactly ("Boton" is unknown), while the values of media and rapida
// ignore case. The volume message repeats the level that was asked for, but the command is clamped
// to 0-100: 150 answers "Volumen 150 %" and runs 100%, and -5 runs 0%. A missing or non-numeric
// nivel counts as 0.
TEST(Accion, RespuestasPorTipo) {
  prueba::CarpetaTemporal carpeta;
  prueba::estadoLimpio(carpeta);
  prueba::VariableTemporal home("HOME", "/home/ana");
  instalarWidgets({acceso("web", "Periódico", "url", "https://ejemplo.org/?a=1&b=<2>"),
                   acceso("raro", "Raro", "", "x"),
                   escena("e", Json::array({Json{{"id", "caja"}, {"tipo", "acceso"}, {"tipo_acceso", "url"},
                                                 {"nombre", "Caja"}, {"target", "https://caja"}}}))});
  struct Caso {
    std::string cuerpo;
    int estado;
    std::string respuesta;
    std::vector<std::string> iniciados;
  } casos[] = {
      {R"({"accion":"boton","id":"web"})", 200,
       "{\"mensaje\":\"Abriendo Periódico en el PC\"}\n", {"xdg-open [https://ejemplo.org/?a=1&b=<2>]"}},
      {R"({"accion":"boton","id":"caja"})", 200, "{\"mensaje\":\"Abriendo Caja en el PC\"}\n",
       {"xdg-open [https://caja]"}},
      {R"({"accion":"boton","id":"nada"})", 400, "{\"error\":\"fallo\",\"mensaje\":\"acceso no encontrado\"}\n", {}},
      {R"({"accion":"boton","id":"raro"})", 400,
       "{\"error\":\"fallo\",\"mensaje\":\"tipo de botón desconocido: \"}\n", {}},
      {R"({"accion":"Boton","id":"web"})", 400, "{\"error\":\"fallo\",\"mensaje\":\"acción desconocida\"}\n", {}},
      {"", 400, "{\"error\":\"fallo\",\"mensaje\":\"acción desconocida\"}\n", {}},
      {"{}", 400, "{\"error\":\"fallo\",\"mensaje\":\"acción desconocida\"}\n", {}},
      {R"({"accion":"media","valor":"Siguiente"})", 200, "{\"mensaje\":\"Multimedia: Siguiente\"}\n",
       {"playerctl [next]"}},
      {R"({"accion":"media","valor":"rebobinar"})", 400,
       "{\"error\":\"fallo\",\"mensaje\":\"control multimedia desconocido\"}\n", {}},
      {R"({"accion":"rapida","valor":"BLOQUEAR"})", 200, "{\"mensaje\":\"PC bloqueado\"}\n",
       {"loginctl [lock-session]"}},
      {R"({"accion":"rapida","valor":"apagar"})", 400,
       "{\"error\":\"fallo\",\"mensaje\":\"acción rápida desconocida\"}\n", {}},
      {R"({"accion":"volumen","nivel":40})", 200, "{\"mensaje\":\"Volumen 40 %\"}\n",
       {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [40%]"}},
      {R"({"accion":"volumen"})", 200, "{\"mensaje\":\"Volumen 0 %\"}\n",
       {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [0%]"}},
      {R"({"accion":"volumen","nivel":150})", 200, "{\"mensaje\":\"Volumen 150 %\"}\n",
       {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [100%]"}},
      {R"({"accion":"volumen","nivel":-5})", 200, "{\"mensaje\":\"Volumen -5 %\"}\n",
       {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [0%]"}},
      {R"({"accion":"volumen","nivel":"60"})", 200, "{\"mensaje\":\"Volumen 0 %\"}\n",
       {"wpctl [set-volume] [@DEFAULT_AUDIO_SINK@] [0%]"}},
  };
  for (const auto& c : casos) {
    // A new fake for each case keeps the starts of one case out of the next.
    SistemaFalso sistema;
    auto r = accion(post(c.cuerpo));
    EXPECT_EQ(r.estado, c.estado) << c.cuerpo;
    EXPECT_EQ(r.cuerpo, c.respuesta) << c.cuerpo;
    EXPECT_EQ(sistema.lineas(), c.iniciados) << c.cuerpo;
  }
}

TEST(Accion, SoloPost) {
  // The method is compared exactly, so lowercase "post" is refused too. The body is a valid volume
  // order, so an empty arranques shows that the refusal comes before anything is run.
  for (const char* metodo : {"GET", "PUT", "post", "HEAD"}) {
    SistemaFalso sistema;
    Peticion r = post(R"({"accion":"volumen","nivel":40})");
    r.metodo = metodo;
    auto resp = accion(r);
    EXPECT_EQ(resp.estado, 405) << metodo;
    EXPECT_EQ(resp.cuerpo, "{\"error\":\"metodo\"}\n") << metodo;
    EXPECT_TRUE(sistema.arranques.empty()) << metodo;
  }
}

TEST(Accion, ElErrorDeArranqueLlegaAlMensaje) {
  prueba::CarpetaTemporal carpeta;
  prueba::estadoLimpio(carpeta);
  instalarWidgets({acceso("web", "Web", "url", "https://x")});
  SistemaFalso sistema;
  // The fake now reports xdg-open as missing, and its error text must reach the client unchanged
  // with status 400.
  sistema.faltan = {"xdg-open"};
  auto r = accion(post(R"({"accion":"boton","id":"web"})"));
  EXPECT_EQ(r.estado, 400);
  EXPECT_EQ(r.cuerpo, "{\"error\":\"fallo\",\"mensaje\":\"xdg-open: No such file or directory\"}\n");
}

// Un guardado que cambia la lista mientras se lanza no molesta: se lanza lo que se encontró.
TEST(Accion, SinCandadoMientrasSeLanza) {
  prueba::CarpetaTemporal carpeta;
  prueba::estadoLimpio(carpeta);
  instalarWidgets({acceso("web", "Web", "url", "https://x")});
  SistemaFalso sistema;
  auto& f = funcionesPC();
  // The recording function is copied before being replaced, because calling f.iniciarProceso from
  // inside its own replacement would recurse without end.
  auto grabar = f.iniciarProceso;
  f.iniciarProceso = [&](const Arranque& a) {
    // Con un candado de lectura tomado, esto se quedaría esperando para siempre.
    instalarWidgets({});
    return grabar(a);
  };
  auto r = accion(post(R"({"accion":"boton","id":"web"})"));
  EXPECT_EQ(r.estado, 200);
  // The list was emptied in the middle of the launch, yet the target is still the one found, so
  // the button must not depend on the installed list staying in place. The next press searches the
  // empty list and gets 400.
  EXPECT_EQ(sistema.lineas(), (std::vector<std::string>{"xdg-open [https://x]"}));
  EXPECT_EQ(accion(post(R"({"accion":"boton","id":"web"})")).estado, 400);
}
