#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <thread>

#include "auth/auth.h"
#include "auth/tabletas.h"
#include "comun.h"
#include "config/endpoints.h"
#include "sistema/sistema.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

// The route is fixed because most requests here go to login; delPC and some tests overwrite it.
Peticion peticion(std::string metodo, std::string ip, Cabeceras cab = {}, std::string cuerpo = {}) {
  Peticion p;
  p.metodo = std::move(metodo);
  p.ruta = "/api/login";
  p.ipRemota = std::move(ip);
  p.cabeceras = std::move(cab);
  p.cuerpo = std::move(cuerpo);
  return p;
}

// Carries no Host and comes from a network address, so it can be accepted only by its token, not
// for being local.
Peticion conToken(const std::string& token, std::string ip = "10.0.0.2") {
  return peticion("GET", std::move(ip), {{"X-Token", token}});
}

// Una petición del propio PC, como la hace su navegador.
Peticion delPC(std::string metodo, std::string ruta) {
  // Both halves are needed: a loopback address without a matching Host is not treated as local, as
  // the table in Acceso.LocalYToken shows.
  Peticion p = peticion(std::move(metodo), "127.0.0.1", {{"Host", "localhost:8765"}});
  p.ruta = std::move(ruta);
  return p;
}

std::string tokenDe(const Respuesta& r) {
  Json j;
  // An error reply has no token and gives an empty string, which is why callers check for
  // emptiness before using the result.
  if (!prueba::leerJsonEn(r.cuerpo, j) || !j.contains("token")) return {};
  return j["token"].get<std::string>();
}

struct RelojFalso {
  // Starts 1000 hours after the clock's epoch, so a window of minutes subtracted from it stays
  // positive.
  std::chrono::steady_clock::time_point ahora = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
  void avanzar(std::chrono::milliseconds d) { ahora += d; }
};

}  // namespace

TEST(Pin, SoloCuatroCifrasDe1000A9999YTodasPosibles) {
  std::set<std::string> vistos;
  // There are 9000 possible values. With even draws, seeing them all takes about 87,000 draws on
  // average, and after 200,000 the chance that one is still missing is about two in a million. The
  // loop stops as soon as the set is full.
  for (int i = 0; i < 200000 && vistos.size() < 9000; ++i) {
    auto p = nuevoPIN();
    // The fatal checks come before the conversion, so a missing or wrongly sized PIN ends the test
    // here and stoi does not run on it.
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 4u);
    int n = std::stoi(*p);
    ASSERT_GE(n, 1000);
    ASSERT_LE(n, 9999);
    vistos.insert(*p);
  }
  EXPECT_EQ(vistos.size(), 9000u);
}

TEST(Token, ResumenDelSecretoYElPin) {
  secreto = "abc";
  ponerPinActual("1234");
  // A fixed secret and PIN must keep giving this exact text. Tablets paired under the earlier
  // scheme hold such a value, and a change in how the two are combined would turn them away.
  EXPECT_EQ(tokenValido(), "3f2a138cf51a5826a0c2130889655b734af2b5e2d3323a400e326cd50be1be4f");
  ponerPinActual("1235");
  EXPECT_NE(tokenValido(), "3f2a138cf51a5826a0c2130889655b734af2b5e2d3323a400e326cd50be1be4f");
}

TEST(Secreto, ArchivoDelSecreto) {
  {
    // Each block uses a folder of its own, so the file left by one case cannot decide the next.
    // This first one begins without a secret file.
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto.size(), 48u);
    EXPECT_EQ(secreto.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(prueba::leer(dir.archivo(".vevodivuz-secreto")), secreto);
    struct stat st;
    ASSERT_EQ(stat(dir.archivo(".vevodivuz-secreto").c_str(), &st), 0);
    // The mask keeps only the permission bits; 0600 lets the owner read and write and gives
    // nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string primero = secreto;
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto, primero);  // se conserva entre arranques
  }
  {
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    // Surrounding spaces and the line break are not part of the secret. A text that is not
    // hexadecimal is accepted too: these 22 characters are long enough, while the 10 of the next
    // block are not.
    prueba::escribir(dir.archivo(".vevodivuz-secreto"), "  secreto-escrito-a-mano\n");
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto, "secreto-escrito-a-mano");
  }
  {
    CarpetaTemporal dir;
    cfgDir = dir.ruta();
    prueba::escribir(dir.archivo(".vevodivuz-secreto"), "0123456789");  // 10 bytes: se cambia
    ASSERT_TRUE(cargarSecreto());
    EXPECT_EQ(secreto.size(), 48u);
    // The replacement must reach the file as well; otherwise the next start would find the short
    // secret and make yet another one.
    EXPECT_EQ(prueba::leer(dir.archivo(".vevodivuz-secreto")), secreto);
  }
}

TEST(Login, CincoFallosBloqueanUnMinutoYElBuenoLimpia) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  // The PIN is pasted into the JSON without escaping, so pass only text without quotes or
  // backslashes.
  auto intentar = [&](const std::string& pin, const std::string& ip = "10.0.0.2") {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}"));
  };
  // The failures fall at seconds 0, 1, 2, 3 and 4, and the clock ends at 5. The first one leaves
  // the window at 60, so 60 - 5 = 55 seconds remain.
  for (int i = 0; i < 5; ++i) {
    auto r = intentar("0000");
    EXPECT_EQ(r.estado, 401);
    EXPECT_EQ(r.cuerpo, "{\"error\":\"pin_malo\",\"mensaje\":\"PIN incorrecto. Revisa el número en la ventana del PC.\"}\n");
    reloj.avanzar(std::chrono::seconds(1));
  }
  // La espera que se dice es la que queda: el primer fallo sale de la ventana a los 60 s.
  auto bloqueo = intentar("4321");
  // The PIN sent here is the right one: a blocked address is refused before its PIN counts for
  // anything.
  EXPECT_EQ(bloqueo.estado, 429);
  EXPECT_EQ(bloqueo.cuerpo, "{\"error\":\"demasiados_intentos\",\"mensaje\":\"Espera 55 segundos e inténtalo de nuevo.\"}\n");
  EXPECT_EQ(bloqueo.cabecera("Retry-After"), "55");
  // The clock is now at 59.5 s. The half second left is rounded up to 1, and the message changes
  // to the singular.
  reloj.avanzar(std::chrono::milliseconds(54500));
  EXPECT_NE(intentar("4321").cuerpo.find("Espera 1 segundo e"), std::string::npos);
  EXPECT_EQ(intentar("4321", "10.0.0.3").estado, 200);  // otra dirección no está bloqueada
  // At exactly 60 s the first failure no longer counts, which leaves four and lets the right PIN
  // through.
  reloj.avanzar(std::chrono::milliseconds(500));
  EXPECT_EQ(intentar("4321").estado, 200);
  // Proves that the success cleared the list. Without that, the failures at seconds 1 to 4 plus
  // this one would make five, and the next login would get 429 instead of 200.
  EXPECT_EQ(intentar("0000").estado, 401);  // la lista empezó de nuevo
  EXPECT_EQ(intentar("4321").estado, 200);
}

TEST(Login, CuerposRarosCuentanComoPinVacio) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  // The rows fix how tolerant the body reader is. The key matches in any case and text after the
  // object is ignored, but a PIN sent as a number does not count as one. The last body holds the
  // right PIN yet runs past 5000 characters, so what is left after the cut is not valid JSON.
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    int estado;
  } casos[] = {
      {"bueno", R"({"pin":"4321"})", 200},
      {"clave en mayúsculas", R"({"PIN":"4321"})", 200},
      {"basura detrás", R"({"pin":"4321"}xyz)", 200},
      {"número", R"({"pin":4321})", 401},
      {"sin cuerpo", "", 401},
      {"cortado por el tope", R"({"pin":"4321","x":")" + std::string(5000, 'a') + "\"}", 401},
  };
  for (const auto& c : casos) {
    // All rows share one address, so the failures of earlier rows must not add up to a block for a
    // later one.
    vaciarIntentos();
    auto r = login(peticion("POST", "10.0.0.9", {}, c.cuerpo));
    EXPECT_EQ(r.estado, c.estado) << c.nombre;
  }
  // Starts again from zero, so that the count checked below can come only from the GET.
  vaciarIntentos();
  auto get = login(peticion("GET", "10.0.0.9"));
  EXPECT_EQ(get.estado, 405);
  EXPECT_EQ(get.cuerpo, "{\"error\":\"metodo\"}\n");
  EXPECT_EQ(cantidadIntentos(), 0u);  // un GET no cuenta como fallo
}

TEST(Login, CadaEmparejamientoDaSuTokenYSuCookie) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  // The User-Agent matters here: the name stored for the tablet is derived from it and checked at
  // the end.
  auto ipad = peticion("POST", "10.0.0.2",
                       {{"User-Agent", "Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X) AppleWebKit/601.1.46 Mobile/13G36 Safari/601.1"}},
                       R"({"pin":"4321"})");
  auto r1 = login(ipad);
  auto r2 = login(peticion("POST", "10.0.0.3", {}, R"({"pin":"4321"})"));
  ASSERT_EQ(r1.estado, 200);
  ASSERT_EQ(r2.estado, 200);
  std::string t1 = tokenDe(r1), t2 = tokenDe(r2);
  EXPECT_EQ(t1.size(), 64u);
  EXPECT_TRUE(esHexMinusculas(t1));
  // Both tablets used the same PIN, so different tokens show that the token is not computed from
  // it. That is what allows one tablet to be disconnected alone.
  EXPECT_NE(t1, t2);
  EXPECT_NE(t1, tokenValido()) << "ya no es el resumen del secreto y el PIN";
  // Compared as a whole, so a lost attribute fails the test. Max-Age is one year: 365 x 24 x 3600
  // = 31536000 seconds.
  EXPECT_EQ(r1.cabecera("Set-Cookie"), "vevodivuz=" + t1 + "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(autorizado(conToken(t1)));
  EXPECT_TRUE(autorizado(conToken(t2)));
  // El archivo guarda el resumen, nunca el token.
  std::string archivo = prueba::leer(dir.archivo("tabletas.json"));
  EXPECT_EQ(archivo.find(t1), std::string::npos);
  // The search text has a space after the colon, so it also depends on how the file is laid out.
  EXPECT_NE(archivo.find("\"nombre\": \"iPad\""), std::string::npos) << archivo;
}

TEST(Login, LaTablaDeFallosNoCreceSinLimite) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  // Las rechazadas no dejan entrada: la tabla crece solo con los PIN juzgados,
  // y pasadas 1024 direcciones se barren las que no fallaron en el último minuto.
  auto ip = [](int i) { return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256); };
  // One wrong PIN per address, so no address reaches its own limit of five and only the limit for
  // the whole network stops the attempts.
  auto pin = [&](int i) { login(peticion("POST", ip(i), {}, R"({"pin":"0000"})")); };
  // Of 3000 attempts only 20 are judged before the PIN closes; the other 2980 are refused and add
  // nothing to the table.
  for (int i = 0; i < 3000; ++i) pin(i);
  EXPECT_EQ(cantidadIntentos(), 20u);
  std::size_t mayor = 0;
  // Each round uses 25 addresses not seen before, five more than are judged. At 20 entries a
  // round, 80 rounds would add 1600 without the sweep, well beyond the limit checked below.
  for (int ronda = 0; ronda < 80; ++ronda) {
    reloj.avanzar(std::chrono::minutes(10));
    // The PIN closes in every round and time does not reopen it, so without this call the later
    // rounds would add no entries.
    ASSERT_EQ(permitirPin(delPC("POST", "/api/permitir_pin")).estado, 200);
    for (int i = 0; i < 25; ++i) pin(10000 + ronda * 25 + i);
    mayor = std::max(mayor, cantidadIntentos());
  }
  // The lower bound keeps the test honest: if the table had stayed small, the upper bound would
  // pass without the sweep having run.
  EXPECT_GT(mayor, 1000u);
  // The 20 of slack is one round of judged failures, which may come on top of the 1024.
  EXPECT_LE(mayor, 1024u + 20u);
}

TEST(Acceso, LocalYToken) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  // Pairs directly, without a login, to get a valid token for the rows below.
  auto emparejado = emparejarTableta("iPad", "10.0.0.2");
  ASSERT_TRUE(emparejado);
  std::string bueno = *emparejado;
  // The rows use the real name of the machine running the test, so an empty name would make them
  // meaningless.
  std::string nombre = nombreEquipo();
  ASSERT_FALSE(nombre.empty());
  auto ips = ipsLocales();
  // local and pasa are separate because there are two ways in. A local request passes without a
  // token; one with a valid token passes even when its Host rules it out as local. When both
  // X-Token and the cookie are present the header decides alone, so a wrong header is not rescued
  // by a good cookie.
  struct Caso {
    const char* nombre;
    std::string ip;
    Cabeceras cab;
    bool local, pasa;
  } casos[] = {
      {"bucle v4 con localhost", "127.0.0.1", {{"Host", "localhost:8765"}}, true, true},
      {"bucle v4 con IP", "127.0.0.1", {{"Host", "127.0.0.1:8765"}}, true, true},
      {"bucle v6", "::1", {{"Host", "[::1]:8765"}}, true, true},
      {"otro 127", "127.0.0.5", {{"Host", "LOCALHOST"}}, true, true},
      {"el nombre del equipo solo", "127.0.0.1", {{"Host", nombre + ":8765"}}, true, true},
      // Cualquier dominio puede apuntar a 127.0.0.1: una página así no manda en el PC.
      {"el nombre con un dominio", "127.0.0.1", {{"Host", nombre + ".evil.example:8765"}}, false, false},
      {"el nombre con .local", "127.0.0.1", {{"Host", nombre + ".local"}}, false, false},
      {"el nombre con un dominio y token", "127.0.0.1", {{"Host", nombre + ".lan"}, {"X-Token", bueno}}, false, true},
      {"nombre ajeno hacia el bucle", "127.0.0.1", {{"Host", "malo.example:8765"}}, false, false},
      {"sin Host", "127.0.0.1", {}, false, false},
      {"zona", "fe80::1%eth0", {{"Host", "localhost"}}, false, false},
      {"tableta sin token", "10.0.0.2", {{"Host", "10.0.0.1:8765"}}, false, false},
      {"tableta con X-Token", "10.0.0.2", {{"X-Token", bueno}}, false, true},
      {"tableta con x-token en minúsculas", "10.0.0.2", {{"x-token", bueno}}, false, true},
      {"tableta con cookie", "10.0.0.2", {{"Cookie", "otra=1; vevodivuz=" + bueno}}, false, true},
      {"X-Token malo manda sobre la cookie", "10.0.0.2", {{"X-Token", "malo"}, {"Cookie", "vevodivuz=" + bueno}}, false, false},
      {"token de otro largo", "10.0.0.2", {{"X-Token", bueno + "0"}}, false, false},
      {"token en mayúsculas", "10.0.0.2", {{"X-Token", prueba::mayusculas(bueno)}}, false, false},
      {"el antiguo en una instalación nueva", "10.0.0.2", {{"X-Token", tokenValido()}}, false, false},
  };
  for (const auto& c : casos) {
    auto p = peticion("GET", c.ip, c.cab);
    EXPECT_EQ(esLocal(p), c.local) << c.nombre;
    EXPECT_EQ(autorizado(p), c.pasa) << c.nombre;
  }
  // A machine without a network may report no addresses; the check is then skipped instead of
  // failing.
  if (!ips.empty()) {
    auto p = peticion("GET", "127.0.0.1", {{"Host", ips[0] + ":8765"}});
    EXPECT_FALSE(esLocal(p)) << "una dirección propia no es ni localhost ni el nombre del PC";
  }
}

TEST(Tabletas, DesconectarUnaTodasYUnPinNuevo) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  // The User-Agent is what names this tablet "iPad", the name used further down to find its id.
  std::string a = tokenDe(login(peticion("POST", "10.0.0.2", {{"User-Agent", "Mozilla/5.0 (iPad; CPU OS 12_5_7 like Mac OS X)"}}, R"({"pin":"4321"})")));
  std::string b = tokenDe(login(peticion("POST", "10.0.0.3", {}, R"({"pin":"4321"})")));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // The list depends on who asks: the entry that belongs to the given token is the one marked with
  // "esta".
  auto lista = [&](const std::string& token) {
    Json j;
    EXPECT_TRUE(prueba::leerJsonEn(tabletas(conToken(token, "10.0.0.2")).cuerpo, j));
    return j["tabletas"];
  };
  Json l = lista(a);
  ASSERT_EQ(l.size(), 2u);
  auto idDe = [&](const Json& l, const std::string& nombre) {
    for (const auto& t : l)
      if (t["nombre"] == nombre) return t["id"].get<std::string>();
    // With no match the empty text fails the length check below, instead of a later request going
    // out with a wrong id.
    return std::string();
  };
  std::string idA = idDe(l, "iPad");
  ASSERT_EQ(idA.size(), 16u);
  for (const auto& t : l) EXPECT_EQ(t["esta"].get<bool>(), t["id"] == idA) << "marca la que pregunta";

  // Desconectar una: esa recibe 401 y la otra sigue.
  Peticion quitar = peticion("POST", "10.0.0.3", {{"X-Token", b}}, R"({"desconectar":")" + idA + "\"}");
  EXPECT_EQ(tabletas(quitar).estado, 200);
  EXPECT_FALSE(autorizado(conToken(a)));
  EXPECT_TRUE(autorizado(conToken(b)));
  // The same request again: the id is gone, so repeating a disconnection gives 404 and not a
  // second success.
  auto otraVez = tabletas(quitar);
  EXPECT_EQ(otraVez.estado, 404);
  EXPECT_EQ(otraVez.cuerpo, "{\"error\":\"no_encontrada\",\"mensaje\":\"Esa tableta ya no está emparejada.\"}\n");
  // An object that asks for nothing is a bad request, not a silent success.
  EXPECT_EQ(tabletas(peticion("POST", "10.0.0.3", {{"X-Token", b}}, "{}")).estado, 400);

  // Lo emparejado sobrevive a un arranque nuevo, con PIN al azar o no.
  ASSERT_EQ(cargarTabletas(true), std::nullopt);
  // Changes only the PIN in use, without saving a configuration. Tokens already issued do not
  // depend on it, so b stays valid; contrast with the saved change below.
  ponerPinActual("7777");
  EXPECT_TRUE(autorizado(conToken(b)));

  // Un PIN fijo nuevo guardado acaba con todas.
  std::string c = tokenDe(login(peticion("POST", "10.0.0.4", {}, R"({"pin":"7777"})")));
  ASSERT_TRUE(autorizado(conToken(c)));
  // Goes through the real save handler with a complete configuration, because it is the saving of
  // a different PIN that drops the tablets.
  Config nueva = configDefecto();
  nueva.PIN = "9999";
  std::string texto;
  ASSERT_TRUE(escribirJson(configAJson(nueva), texto));
  auto guardado = guardarConfigHandler(prueba::post(texto, "/api/config"));
  ASSERT_EQ(guardado.estado, 200) << guardado.cuerpo;
  EXPECT_FALSE(autorizado(conToken(b)));
  EXPECT_FALSE(autorizado(conToken(c)));

  // "Desconectar todas" desde el PC.
  std::string d = tokenDe(login(peticion("POST", "10.0.0.5", {}, R"({"pin":"9999"})")));
  // That login used 9999, so it also shows that the saved PIN is in force at once, without a
  // restart.
  ASSERT_TRUE(autorizado(conToken(d)));
  Peticion todas = delPC("POST", "/api/tabletas");
  // Sent from the PC itself, with no token; the reply already carries the emptied list.
  todas.cuerpo = R"({"desconectar_todas":true})";
  auto r = tabletas(todas);
  EXPECT_EQ(r.cuerpo, "{\"tabletas\":[]}\n");
  EXPECT_FALSE(autorizado(conToken(d)));
}

TEST(Tabletas, ElTokenAntiguoDaUnoPropioTreintaDias) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  std::int64_t ahora = 1'800'000'000'000;
  // Captures ahora by reference, so changing the variable moves the clock. It has to be removed
  // before the variable goes out of scope, which the last line does.
  ponerRelojTabletas([&] { return ahora; });
  const std::int64_t dia = 24LL * 3600 * 1000;
  // Una carpeta donde ya corría el programa de antes: hay secreto y no hay tabletas.json.
  ASSERT_EQ(cargarTabletas(true), std::nullopt);
  // The token computed from the secret and the PIN. It is accepted here because the tablets were
  // loaded with true; the end of the test loads with false and the same token is refused.
  std::string antiguo = tokenValido();
  // The new token is added by the conAuth wrapper, not by the handler inside, so a trivial handler
  // is enough to observe it.
  auto h = conAuth([](const Peticion&) { return jsonResp(200, mapa({{"ok", true}})); });
  Cabeceras ipad = {{"X-Token", antiguo}, {"User-Agent", "Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X)"}};
  auto r = h(peticion("GET", "10.0.0.2", ipad));
  ASSERT_EQ(r.estado, 200);
  std::string propio = r.cabecera("X-Token-Nuevo");
  ASSERT_EQ(propio.size(), 64u);
  // rfind with position 0 tests only the start of the text, so this means "begins with".
  EXPECT_EQ(r.cabecera("Set-Cookie").rfind("vevodivuz=" + propio + ";", 0), 0u);
  // La tableta que no guardó el suyo lo vuelve a pedir: no se amontonan entradas sin usar.
  auto otra = h(peticion("GET", "10.0.0.2", ipad));
  std::string segundo = otra.cabecera("X-Token-Nuevo");
  ASSERT_EQ(segundo.size(), 64u);
  EXPECT_NE(segundo, propio);
  // The second token replaced the first one for the same tablet, hence one entry in the list and
  // not two.
  EXPECT_FALSE(autorizado(conToken(propio)));
  EXPECT_EQ(listaTabletas("").size(), 1u);
  // Con el suyo ya no recibe otro; el antiguo sigue valiendo para las demás.
  auto suya = h(peticion("GET", "10.0.0.2", {{"X-Token", segundo}}));
  EXPECT_EQ(suya.estado, 200);
  EXPECT_EQ(suya.cabecera("X-Token-Nuevo"), "");
  // Another address using the old token counts as another tablet and gets its own entry, which
  // brings the list to two.
  EXPECT_EQ(h(peticion("GET", "10.0.0.9", {{"X-Token", antiguo}})).cabecera("X-Token-Nuevo").size(), 64u);
  EXPECT_EQ(listaTabletas("").size(), 2u);
  // El plazo cuenta desde el primer arranque, también tras reiniciar.
  ahora += 29 * dia;
  // Reloading on day 29 must not restart the term. If it did, the old token would last until day
  // 59 and the check on day 31 would fail.
  ASSERT_EQ(cargarTabletas(true), std::nullopt);
  EXPECT_TRUE(autorizado(conToken(antiguo)));
  ahora += 2 * dia;
  EXPECT_FALSE(autorizado(conToken(antiguo)));
  // The end of the old token does not touch the tablets that already exchanged it for their own.
  EXPECT_TRUE(autorizado(conToken(segundo)));
  // "Desconectar todas" lo acaba antes.
  ahora -= 2 * dia;
  // Back on day 29 the old token is valid again, so the refusal that follows can only come from
  // desconectarTodas and not from the date.
  ASSERT_EQ(cargarTabletas(true), std::nullopt);
  ASSERT_TRUE(autorizado(conToken(antiguo)));
  desconectarTodas();
  EXPECT_FALSE(autorizado(conToken(antiguo)));
  // Una instalación nueva no acepta el antiguo nunca.
  CarpetaTemporal otraCarpeta;
  // From here on the folder is another one with nothing in it, and false tells the loader that
  // there was no earlier installation.
  cfgDir = otraCarpeta.ruta();
  ASSERT_EQ(cargarTabletas(false), std::nullopt);
  EXPECT_FALSE(autorizado(conToken(antiguo)));
  ponerRelojTabletas(nullptr);
}

TEST(Tabletas, CaducanA180DiasSinUsoYLaVisitaSeGuarda) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  std::int64_t ahora = 1'800'000'000'000;
  ponerRelojTabletas([&] { return ahora; });
  const std::int64_t dia = 24LL * 3600 * 1000;
  std::string usada = *emparejarTableta("iPad", "10.0.0.2");
  std::string olvidada = *emparejarTableta("iPhone", "10.0.0.3");
  ahora += 100 * dia;
  // Looking a token up does not count as a visit; only notarUso moves the date of last use.
  auto idUsada = tabletaDeToken(usada);
  ASSERT_TRUE(idUsada);
  notarUso(*idUsada, "10.0.0.7");  // guarda de fondo: pasa el tiempo de guardar la visita
  // The write happens in the background, so the file is polled for up to 200 x 10 ms = 2 s. If it
  // does not arrive, the loop ends anyway and the checks after the reload fail.
  for (int i = 0; i < 200 && prueba::leer(dir.archivo("tabletas.json")).find("10.0.0.7") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Day 181. The used tablet was last seen 81 days ago and stays; the other has gone 181 days
  // without a visit, one more than allowed.
  ahora += 81 * dia;
  EXPECT_TRUE(tabletaDeToken(usada));
  EXPECT_FALSE(tabletaDeToken(olvidada));
  // Tras reiniciar sigue igual: la visita y la dirección nueva estaban en el archivo.
  ASSERT_EQ(cargarTabletas(true), std::nullopt);
  Json l = listaTabletas("");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]["direccion"], "10.0.0.7");
  // Still the time of the visit on day 100: neither the lookups on day 181 nor the reload changed
  // it.
  EXPECT_EQ(l[0]["ultima_ms"].get<std::int64_t>(), 1'800'000'000'000 + 100 * dia);
  ponerRelojTabletas(nullptr);
}

TEST(Tabletas, ElArchivo) {
  const std::string r1(64, 'a'), r2(64, 'b');
  // resto goes after the normal fields, so a row can repeat a key. With "nombre":5 added, the
  // later value is the one that counts and the entry is dropped.
  auto entrada = [](const std::string& resumen, const std::string& resto = "") {
    return R"({"resumen":")" + resumen + R"(","nombre":"iPad","direccion":"10.0.0.2","primera_ms":1,"ultima_ms":2)" + resto + "}";
  };
  // ok and cuantas separate two kinds of damage. A wrong outer shape rejects the whole file, while
  // a bad entry is dropped and the rest are kept. In the row with broken entries four are
  // discarded (a number, a short digest, one with letters outside hexadecimal and a numeric name)
  // and one remains.
  struct Caso {
    const char* nombre;
    std::string texto;
    bool ok;
    std::size_t cuantas;
  } casos[] = {
      {"vacío", "", false, 0},
      {"no es objeto", "[]", false, 0},
      {"lista de otro tipo", R"({"tabletas":{}})", false, 0},
      {"plazo de otro tipo", R"({"token_antiguo_hasta_ms":"x","tabletas":[]})", false, 0},
      {"sin lista", R"({"version":1})", true, 0},
      {"dos buenas", R"({"tabletas":[)" + entrada(r1) + "," + entrada(r2) + "]}", true, 2},
      {"una rota no se lleva las demás", R"({"tabletas":[1,{"resumen":"corto"},)" + entrada(std::string(64, 'G')) + "," +
                                             entrada(r1, R"(,"nombre":5)") + "," + entrada(r2) + "]}", true, 1},
      {"repetida", R"({"tabletas":[)" + entrada(r1) + "," + entrada(r1) + "]}", true, 1},
  };
  for (const auto& c : casos) {
    auto r = textoATabletas(c.texto);
    EXPECT_EQ(r.ok(), c.ok) << c.nombre;
    EXPECT_EQ(r.valor.tabletas.size(), c.cuantas) << c.nombre;
  }
  // Lo escrito se lee igual; un nombre enorme se acota.
  RegistroTabletas reg;
  reg.antiguoHastaMs = 5;
  reg.tabletas.push_back({r1, "iPad", "10.0.0.2", 1, 2, true});
  auto ida = textoATabletas(tabletasATexto(reg));
  ASSERT_TRUE(ida.ok());
  // Compares the two texts, so a field lost on either the way out or the way back would show up as
  // a difference.
  EXPECT_EQ(tabletasATexto(ida.valor), tabletasATexto(reg));
  std::string conNombreLargo = entrada(r1);
  conNombreLargo.replace(conNombreLargo.find("iPad"), 4, std::string(500, 'x'));
  auto largo = textoATabletas(R"({"tabletas":[)" + conNombreLargo + "]}");
  ASSERT_EQ(largo.valor.tabletas.size(), 1u);
  EXPECT_LE(largo.valor.tabletas[0].nombre.size(), 64u);

  // Un archivo ilegible se dice en la consola y nadie entra con lo que hubiera.
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir);
  prueba::escribir(dir.archivo("tabletas.json"), "{roto");
  auto aviso = cargarTabletas(true);
  ASSERT_TRUE(aviso);
  EXPECT_NE(aviso->find("tabletas.json"), std::string::npos);
  // Although true was passed, an unreadable file does not open the term for the old token;
  // otherwise damaging the file would bring that token back.
  EXPECT_FALSE(antiguoVigente());
}

TEST(Tabletas, NombreDesdeElNavegador) {
  // Several of these texts contain the words of others, so the order of the tests in the function
  // matters. Edge also says Chrome and Safari, Chrome also says Safari, Android also says Linux,
  // and the iPad and iPhone also say Mac OS X. The more specific name has to win.
  struct Caso {
    const char* ua;
    const char* nombre;
  } casos[] = {
      {"Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Version/9.0 Mobile/13G36 Safari/601.1", "iPad"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Version/17.0 Mobile/15E148 Safari/604.1", "iPhone"},
      {"Mozilla/5.0 (Linux; Android 13; SM-X200) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", "Android"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0.0.0 Safari/537.36", "Chrome en Windows"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0.0.0 Safari/537.36 Edg/120.0", "Edge en Windows"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15", "Safari en Mac"},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", "Firefox en Linux"},
      {"", "Navegador"},
      {"<script>", "Navegador"},
  };
  for (const auto& c : casos) EXPECT_EQ(nombreDesdeNavegador(c.ua), c.nombre) << c.ua;
}

TEST(Login, ElPresupuestoDeLaRedCierraElPinHastaQueElPcLoAbra) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  std::vector<std::string> avisos;
  // Collects the console lines so they can be counted and read. The callback refers to a local
  // vector and is removed at the end of the test.
  ponerAvisoConsola([&](std::string_view l) { avisos.emplace_back(l); });
  auto intentar = [&](const std::string& ip, const std::string& pin) {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}"));
  };
  // Paired while the PIN is still open, to check later that closing it does not affect tablets
  // that are already in.
  std::string pareja = tokenDe(intentar("10.9.0.1", "4321"));
  ASSERT_FALSE(pareja.empty());

  // Un /64 es un solo cliente, con zona o sin ella; otro /64 es otro cliente.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(intentar("2001:db8:0:1::" + std::to_string(i), "0000").estado, 401);
  // Differs from the five before it only in the lower 64 bits, so it inherits their failures and
  // even the right PIN is refused.
  EXPECT_EQ(intentar("2001:db8:0:1:ffff::9", "4321").estado, 429);
  EXPECT_EQ(intentar("2001:db8:0:2::1", "4321").estado, 200);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(intentar("fe80::" + std::to_string(i) + "%eth0", "0000").estado, 401);
  EXPECT_EQ(intentar("fe80::77%eth0", "4321").estado, 429);
  // One line for each of the two blocked networks; the text names the address that was refused,
  // not the five that failed.
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_NE(avisos[0].find("Demasiados PIN incorrectos desde 2001:db8:0:1:ffff::9 (5 en el último minuto)"), std::string::npos) << avisos[0];

  // 1000 PIN desde 200 direcciones, la mayoría desde dos: se juzgan 20 y el PIN se cierra.
  ASSERT_EQ(permitirPin(delPC("POST", "/api/permitir_pin")).estado, 200);
  // The ten failures above also counted towards the network limit, and opening the PIN from the PC
  // has just reset that count. Without it only ten more would be judged here, not 20.
  avisos.clear();
  std::map<int, int> estados;
  // Four and three failures stay under the limit of five per address. They use 7 of the 20, so the
  // loop over 198 addresses gets 13 judged, one from each of its first 13 addresses.
  for (int i = 0; i < 4; ++i) ++estados[intentar("10.5.0.1", "0000").estado];
  for (int i = 0; i < 3; ++i) ++estados[intentar("10.5.0.2", "0000").estado];
  for (int i = 0; i < 993; ++i) ++estados[intentar("10.5.1." + std::to_string(i % 198), "0000").estado];
  EXPECT_EQ(estados[401], 20);
  EXPECT_EQ(estados[429], 980);
  const char* cerrado = "{\"error\":\"pin_bloqueado\",\"mensaje\":\"El PIN está bloqueado por intentos desde la red: "
                        "empareja con el código QR del PC o desbloquéalo allí.\"}\n";
  // An address that has not failed and sends the right PIN is refused too: the closure applies to
  // the PIN, not to the sender.
  EXPECT_EQ(intentar("10.6.0.1", "4321").cuerpo, cerrado);
  ASSERT_EQ(avisos.size(), 1u) << "una línea por racha";
  EXPECT_NE(avisos[0].find("Demasiados PIN incorrectos desde la red (20 en 10 minutos, desde 10.5.0.1 (4), 10.5.0.2 (3), "),
            std::string::npos) << avisos[0];
  // The 20 failures came from 2 + 13 = 15 addresses. The line names five and sums up the other
  // ten.
  EXPECT_NE(avisos[0].find(" y 10 direcciones más): el PIN queda bloqueado."), std::string::npos) << avisos[0];
  EXPECT_NE(avisos[0].find(fechaHoraLocal().substr(0, 10)), std::string::npos) << "lleva la fecha";

  // No se abre con el tiempo; el QR y las tabletas emparejadas siguen; el PC lo abre.
  reloj.avanzar(std::chrono::hours(5));
  // Five hours is far beyond the 10-minute window, so what keeps the PIN closed is a state and not
  // the count of recent failures.
  EXPECT_EQ(intentar("10.6.0.1", "4321").estado, 429);
  EXPECT_TRUE(autorizado(conToken(pareja)));
  auto codigo = codigoEmparejamiento();
  ASSERT_TRUE(codigo);
  // Uses an address that took part in the wrong attempts, to show that the QR code is accepted
  // despite both the closure and the address's own history.
  EXPECT_EQ(intentar("10.5.0.1", codigo->codigo).estado, 200);
  auto estado = [](const Respuesta& r) {
    Json j;
    prueba::leerJsonEn(r.cuerpo, j);
    return j;
  };
  EXPECT_EQ(estado(emparejamiento(8765)(delPC("GET", "/api/emparejar")))["pin_bloqueado"], true);
  EXPECT_EQ(permitirPin(peticion("POST", "10.6.0.1")).estado, 403) << "solo desde el PC";
  // The refused request from the network must have changed nothing, so the PIN is still closed.
  EXPECT_EQ(intentar("10.6.0.1", "4321").estado, 429);
  EXPECT_EQ(permitirPin(delPC("POST", "/api/permitir_pin")).estado, 200);
  EXPECT_EQ(estado(emparejamiento(8765)(delPC("GET", "/api/emparejar")))["pin_bloqueado"], false);
  EXPECT_EQ(intentar("10.6.0.1", "4321").estado, 200);
  EXPECT_EQ(intentar("10.5.0.1", "4321").estado, 200) << "abrir el PIN limpia también las direcciones";
  ponerAvisoConsola(nullptr);
}

TEST(Login, ElCodigoDelQrValeUnaVezYDiezMinutosYNadaLoBloquea) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  auto intentar = [&](const std::string& ip, const std::string& pin) {
    return login(peticion("POST", ip, {}, R"({"pin":")" + pin + "\"}")).estado;
  };
  auto c = codigoEmparejamiento();
  ASSERT_TRUE(c);
  EXPECT_EQ(intentar("10.0.0.2", c->codigo), 200);
  // A different address with the same code, so the refusal comes from the code having been used.
  EXPECT_EQ(intentar("10.0.0.3", c->codigo), 401) << "ya emparejó una tableta";
  auto nuevo = codigoEmparejamiento();
  ASSERT_TRUE(nuevo);
  EXPECT_NE(nuevo->codigo, c->codigo) << "el usado se renueva";
  // Exactly ten minutes is already too late: the end of the period is not included.
  reloj.avanzar(std::chrono::minutes(10));
  EXPECT_EQ(intentar("10.0.0.4", nuevo->codigo), 401) << "vencido";
  EXPECT_EQ(intentar("10.0.0.4", "4321"), 200) << "el PIN sigue valiendo";
  // Ni los códigos equivocados ni los PIN equivocados de esa dirección frenan el bueno.
  auto vigente = codigoEmparejamiento();
  // Six attempts of each kind, one more than the five that block an address.
  for (int i = 0; i < 6; ++i) intentar("10.0.0.5", std::string(32, 'a'));
  for (int i = 0; i < 6; ++i) intentar("10.0.0.5", "0000");
  // The address is blocked for the PIN. The 200 on the next line therefore shows that a valid code
  // is accepted in spite of that block.
  EXPECT_EQ(intentar("10.0.0.5", "4321"), 429);
  EXPECT_EQ(intentar("10.0.0.5", vigente->codigo), 200);
}

TEST(Mudanza, ElCodigoEmparejaLaOtraDireccionUnaVezYDuraDosMinutos) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  RelojFalso reloj;
  ponerRelojLogin([&] { return reloj.ahora; });
  std::string token = tokenDe(login(peticion("POST", "10.0.0.2", {}, R"({"pin":"4321"})")));
  ASSERT_FALSE(token.empty());
  auto pedirCodigo = [&](Peticion p) {
    p.metodo = "POST";
    auto r = conAuth(mudanza)(p);
    Json j;
    return std::make_pair(r.estado, prueba::leerJsonEn(r.cuerpo, j) && j.contains("codigo") ? j["codigo"].get<std::string>() : "");
  };
  auto entrar = [&](const std::string& codigo) { return login(peticion("POST", "10.0.0.2", {}, R"({"pin":")" + codigo + "\"}")); };

  EXPECT_EQ(pedirCodigo(peticion("POST", "10.0.0.2")).first, 401) << "sin token no hay código";
  EXPECT_EQ(pedirCodigo(delPC("POST", "/api/mudanza")).first, 403) << "el PC no se muda";
  auto [estado, codigo] = pedirCodigo(conToken(token));
  ASSERT_EQ(estado, 200);
  ASSERT_TRUE(esHexMinusculas(codigo) && codigo.size() == 32);
  auto [estado2, otro] = pedirCodigo(conToken(token));
  ASSERT_EQ(estado2, 200);
  EXPECT_NE(otro, codigo);

  auto r = entrar(codigo);
  ASSERT_EQ(r.estado, 200);
  std::string nuevo = tokenDe(r);
  EXPECT_TRUE(tabletaDeToken(nuevo)) << "una tableta emparejada como con el QR";
  EXPECT_NE(nuevo, token);
  EXPECT_TRUE(tabletaDeToken(token)) << "la dirección de antes sigue valiendo si el nombre falla";
  EXPECT_EQ(entrar(codigo).estado, 401) << "una sola vez";
  reloj.avanzar(std::chrono::minutes(2));
  EXPECT_EQ(entrar(otro).estado, 401) << "vencido a los dos minutos";
  EXPECT_EQ(conAuth(mudanza)(conToken(token)).estado, 405);
}

TEST(Acceso, ElNombreEnLaRedPideTokenYSoloUnaPaginaDelPcLeeOtraDireccion) {
  CarpetaTemporal dir;
  prueba::estadoLimpio(dir, "4321");
  ponerNombreLocal([] { return std::string("Salon.local"); });
  auto ips = ipsLocales();
  struct Caso {
    const char* que;
    Cabeceras cab;
    bool host, origen;
  };
  std::vector<Caso> casos = {
      {"NOMBRE.local", {{"Host", "salon.local:8765"}}, true, false},
      {"otro .local", {{"Host", "cocina.local:8765"}}, false, false},
      {"página de internet", {{"Host", "salon.local:8765"}, {"Origin", "http://ejemplo.com"}}, true, false},
      {"página en localhost", {{"Host", "salon.local:8765"}, {"Origin", "http://localhost:8765"}}, true, false},
  };
  if (!ips.empty()) {
    casos.push_back({"la IP del PC, mismo puerto", {{"Host", "salon.local:8765"}, {"Origin", "http://" + ips[0] + ":8765"}}, true, true});
    casos.push_back({"la IP del PC, otro puerto", {{"Host", "salon.local:8765"}, {"Origin", "http://" + ips[0] + ":9999"}}, true, false});
  }
  for (const auto& c : casos) {
    auto p = peticion("GET", "127.0.0.1", c.cab);
    EXPECT_EQ(!rechazoHostAjeno(p), c.host) << c.que;
    EXPECT_EQ(origenDelPropioPC(p), c.origen) << c.que;
    EXPECT_FALSE(autorizado(p)) << c.que << ": un nombre con dominio pide token también en el PC";
  }
  ponerNombreLocal({});
  EXPECT_TRUE(rechazoHostAjeno(peticion("GET", "10.0.0.2", {{"Host", "salon.local:8765"}})));
}
