// Volumen del PC: salidas de wpctl y pactl, la caché sin esperas, el nivel exacto con las teclas de respaldo
// y la lectura real en Linux con programas de mentira en el PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "comun.h"
#include "pc/plataforma.h"
#include "pc_comun.h"

using namespace zv;
using prueba::CarpetaTemporal;

namespace {

using Opcional = std::optional<LecturaVolumen>;

// Comparing text covers level and mute at once and makes a failed check readable.
std::string describir(const Opcional& v) {
  return v ? std::to_string(v->nivel) + (v->silencio ? " mudo" : " con sonido") : "nada";
}

}  // namespace

TEST(SalidaWpctl, NivelYSilencio) {
  // The fraction becomes a rounded percentage limited to 100: 0.004 gives 0, 0.995 gives 100 and
  // 1.50 gives 100. Text without a usable number, nan included, gives no reading instead of a
  // zero.
  struct Caso {
    const char* salida;
    Opcional esperado;
  } casos[] = {
      {"Volume: 0.37\n", LecturaVolumen{37, false}},
      {"Volume: 0.37 [MUTED]\n", LecturaVolumen{37, true}},
      {"Volume: 1.50\n", LecturaVolumen{100, false}},  // amplificado
      {"Volume: 0.004\n", LecturaVolumen{0, false}},
      {"Volume: 0.995 [MUTED]", LecturaVolumen{100, true}},
      {"Volume:\n", std::nullopt},
      {"Volume: nan\n", std::nullopt},
      {"", std::nullopt},
      {"Object not found\n", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(describir(leerSalidaWpctl(c.salida)), describir(c.esperado)) << c.salida;
}

TEST(SalidaPactl, ElCanalMasAltoYElSilencio) {
  const char* estereo =
      "Volume: front-left: 24248 /  37% / -25.91 dB,   front-right: 24248 /  37% / -25.91 dB\n        balance 0.00\n";
  const char* desigual = "Volume: front-left: 19661 /  30% / -31.37 dB,   front-right: 32768 /  50% / -18.06 dB\n";
  const char* mono = "Volume: mono: 65536 / 100% / 0.00 dB\n";
  // The loudest channel counts, so 30% and 50% give 50, and 150% is limited to 100. Both outputs
  // are needed: a good volume with a missing or unknown mute answer gives no reading at all.
  struct Caso {
    const char* volumen;
    const char* silencio;
    Opcional esperado;
  } casos[] = {
      {estereo, "Mute: no\n", LecturaVolumen{37, false}},
      {estereo, "Mute: yes\n", LecturaVolumen{37, true}},
      {desigual, "Mute: no\n", LecturaVolumen{50, false}},
      {mono, "Mute: no\n", LecturaVolumen{100, false}},
      {"Volume: front-left: 98304 / 150% / 10.57 dB\n", "Mute: no\n", LecturaVolumen{100, false}},
      {estereo, "", std::nullopt},
      {estereo, "Mute: quizá\n", std::nullopt},
      {"Volume: sin porcentaje\n", "Mute: no\n", std::nullopt},
  };
  for (const auto& c : casos)
    EXPECT_EQ(describir(leerSalidaPactl(c.volumen, c.silencio)), describir(c.esperado)) << c.volumen << c.silencio;
}

namespace {

// Un reloj que avanza a mano y tareas que se guardan para correrlas cuando la prueba quiera.
struct Banco {
  CacheVolumen::Reloj::time_point t{std::chrono::hours(1)};
  std::vector<std::function<void()>> tareas;
  Opcional lectura = LecturaVolumen{37, false};
  int lecturas = 0;
  bool lanzarFalla = false;
  // The three functions are the reader, the launcher and the clock. They capture this, so a Banco
  // must not be copied or moved, and the cache comes last so that the members they use already
  // exist.
  CacheVolumen cache{[this] {
                       ++lecturas;
                       return lectura;
                     },
                     [this](std::function<void()> f) {
                       if (lanzarFalla) return false;
                       tareas.push_back(std::move(f));
                       return true;
                     },
                     [this] { return t; }};

  void correr() {
    // The list is taken out before running, so a task that queues another leaves the loop intact
    // and the new one waits for the next call.
    auto l = std::move(tareas);
    tareas.clear();
    for (auto& f : l) f();
  }
  void pasar(std::chrono::milliseconds d) { t += d; }
};

}  // namespace

TEST(CacheVolumen, NuncaEsperaYLeeComoMuchoUnaVezPorSegundo) {
  Banco b;
  EXPECT_EQ(describir(b.cache.actual()), "nada");  // la primera petición no espera a la lectura
  EXPECT_EQ(b.tareas.size(), 1u);
  EXPECT_EQ(describir(b.cache.actual()), "nada");
  EXPECT_EQ(b.tareas.size(), 1u) << "una sola lectura fuera a la vez";
  b.correr();
  // Ten calls 90 ms apart end 900 ms after the reading, so none of them asks for another; the
  // extra 100 ms below reaches the full second.
  for (int i = 0; i < 10; ++i) {  // diez tabletas en el mismo segundo
    EXPECT_EQ(describir(b.cache.actual()), "37 con sonido");
    b.pasar(std::chrono::milliseconds(90));
  }
  EXPECT_TRUE(b.tareas.empty());
  EXPECT_EQ(b.lecturas, 1);
  b.pasar(std::chrono::milliseconds(100));
  b.lectura = LecturaVolumen{80, true};
  EXPECT_EQ(describir(b.cache.actual()), "37 con sonido") << "pasado el segundo se pide otra; mientras, la de antes";
  EXPECT_EQ(b.tareas.size(), 1u);
  b.correr();
  EXPECT_EQ(describir(b.cache.actual()), "80 mudo");
  EXPECT_EQ(b.lecturas, 2);

  // Un PC que deja de poder decirlo: las claves desaparecen.
  b.pasar(std::chrono::seconds(2));
  b.lectura.reset();
  // This call only launches the reading. Its empty result arrives with correr and replaces the old
  // value, so a reading of nothing counts as an answer.
  b.cache.actual();
  b.correr();
  EXPECT_EQ(describir(b.cache.actual()), "nada");
}

TEST(CacheVolumen, UnaLecturaColgadaNoDejaElValorParaSiempre) {
  Banco b;
  b.cache.actual();
  b.correr();
  b.pasar(std::chrono::seconds(2));
  b.cache.actual();  // esta no vuelve nunca
  ASSERT_EQ(b.tareas.size(), 1u);
  // Taken out of the bench so that correr does not run it, but kept alive to finish late.
  auto colgada = std::move(b.tareas);
  b.tareas.clear();
  // The value is old enough for a new reading, but one is still out, so nothing is launched and
  // the last value keeps being served until kAbandono has passed.
  b.pasar(std::chrono::seconds(5));
  EXPECT_EQ(describir(b.cache.actual()), "37 con sonido");
  EXPECT_TRUE(b.tareas.empty());
  b.pasar(CacheVolumen::kAbandono);
  b.cache.actual();
  EXPECT_EQ(b.tareas.size(), 1u) << "pasado el abandono se lanza otra";
  b.pasar(CacheVolumen::kCaducidad);
  EXPECT_EQ(describir(b.cache.actual()), "nada") << "un valor tan viejo ya no se da";
  b.lectura = LecturaVolumen{12, false};
  b.correr();
  colgada.front()();  // la vieja vuelve al fin: no pisa a la nueva
  EXPECT_EQ(describir(b.cache.actual()), "12 con sonido");
}

TEST(CacheVolumen, LoQueFijaElProgramaValeYaYUnaLecturaAnteriorNoLoPisa) {
  Banco b;
  b.cache.anotarNivel(40);
  // anotarNivel sets just the level, and with no reading yet the mute state is unknown, so nothing
  // is given. This call also launches the reading that correr completes.
  EXPECT_EQ(describir(b.cache.actual()), "nada") << "sin lectura no se inventa el silencio";
  b.correr();
  b.pasar(std::chrono::seconds(2));
  b.cache.actual();  // lectura en camino con el 37 de antes
  // The order matters: the reading was launched before this note, so its 37 is older news and must
  // not replace the 40 when it arrives.
  b.cache.anotarNivel(40);
  EXPECT_EQ(describir(b.cache.actual()), "40 con sonido");
  b.correr();
  EXPECT_EQ(describir(b.cache.actual()), "40 con sonido");
  b.cache.alternarSilencio();
  EXPECT_EQ(describir(b.cache.actual()), "40 mudo");
  // Levels are limited to 100 and the mute state set just before is kept.
  b.cache.anotarNivel(250);
  EXPECT_EQ(describir(b.cache.actual()), "100 mudo");
}

TEST(CacheVolumen, SiNoSePuedeLanzarLoIntentaLaSiguiente) {
  Banco b;
  b.lanzarFalla = true;
  EXPECT_EQ(describir(b.cache.actual()), "nada");
  b.lanzarFalla = false;
  // The clock has not moved: a launch that failed neither counts as a reading under way nor starts
  // the one-second wait.
  b.cache.actual();
  EXPECT_EQ(b.tareas.size(), 1u);
}

TEST(AjustarVolumenCon, NivelExactoYTeclasDeRespaldo) {
  std::vector<std::int64_t> fijados;
  std::vector<int> comandos;
  auto fijar = [&](std::int64_t n) -> Error {
    fijados.push_back(n);
    return std::nullopt;
  };
  auto pasos = [&](int c) -> Error {
    comandos.push_back(c);
    return std::nullopt;
  };
  // An empty Error means success. The level is limited before fijar sees it, so -3 arrives as 0.
  EXPECT_FALSE(ajustarVolumenCon(40, fijar, pasos));
  EXPECT_FALSE(ajustarVolumenCon(-3, fijar, pasos));
  EXPECT_EQ(fijados, (std::vector<std::int64_t>{40, 0}));
  EXPECT_TRUE(comandos.empty()) << "con nivel exacto no hay pasos";

  auto sinCoreAudio = [](std::int64_t) -> Error { return "Sin Core Audio: no hay clase"; };
  EXPECT_FALSE(ajustarVolumenCon(41, sinCoreAudio, pasos));
  // Fifty steps of two points cover the whole range, and 41 needs 20.5 more, rounded up to 21.
  EXPECT_EQ(comandos.size(), 50u + 21u);
  EXPECT_EQ(ajustarVolumenCon(41, sinCoreAudio, {}), Error("Sin Core Audio: no hay clase")) << "Linux: sin pasos";
  auto sinComandos = [](int) -> Error { return "Los comandos de aplicación solo existen en Windows."; };
  // When the exact level and the steps both fail, the first error is the one reported, because it
  // tells why the fallback was needed.
  EXPECT_EQ(ajustarVolumenCon(41, sinCoreAudio, sinComandos), Error("Sin Core Audio: no hay clase"));
}

// Level and mute come from one optional reading, so both keys appear together or not at all. An
// absent key tells an unknown volume apart from a real 0.
TEST(ArmarEstado, VolumenSoloCuandoElPCLoDice) {
  LecturasPC l;
  EXPECT_FALSE(armarEstado(l).contains("volumen"));
  EXPECT_FALSE(armarEstado(l).contains("silencio"));
  l.volumen = LecturaVolumen{37, true};
  Json e = armarEstado(l);
  EXPECT_EQ(e["volumen"], 37);
  EXPECT_TRUE(e["volumen"].is_number_integer());
  EXPECT_EQ(e["silencio"], true);
}

namespace {

void programa(const CarpetaTemporal& dir, const std::string& nombre, const std::string& cuerpo) {
  std::string ruta = dir.archivo(nombre);
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // script is run; executing a file still open for writing can fail on Linux.
  std::ofstream(ruta) << "#!/bin/sh\n" << cuerpo << "\n";
  ::chmod(ruta.c_str(), 0755);
}

}  // namespace

TEST(PlataformaLinux, LeerVolumenConWpctlOPactl) {
  auto leer = funcionesDelSistema().leerVolumen;
  ASSERT_TRUE(leer);
  // The fake answers only to the exact arguments and otherwise exits with an error, so a wrong
  // call shows up as a failed reading.
  const std::string wpctlBien = R"(test "$1 $2" = "get-volume @DEFAULT_AUDIO_SINK@" && echo "Volume: 0.37 [MUTED]")";
  // The mute answer requires LC_ALL to be C, while the test sets a Spanish locale below, so the
  // reader has to override it for pactl.
  const std::string pactlBien =
      R"(case "$1 $2" in "get-sink-volume @DEFAULT_SINK@") echo "Volume: front-left: 41943 /  64% / -11.63 dB";;
         "get-sink-mute @DEFAULT_SINK@") test "$LC_ALL" = C && echo "Mute: no";; *) exit 2;; esac)";
  struct Caso {
    const char* nombre;
    std::string wpctl, pactl;  // vacío: no existe
    Opcional esperado;
  } casos[] = {
      {"wpctl", wpctlBien, pactlBien, LecturaVolumen{37, true}},
      {"sin wpctl, pactl en inglés aunque el servidor no lo esté", "", pactlBien, LecturaVolumen{64, false}},
      {"wpctl que falla", "exit 1", R"(case "$1" in get-sink-volume) echo "Volume: mono: 1 / 5% / x";; *) echo "Mute: no";; esac)",
       LecturaVolumen{5, false}},
      {"wpctl colgado: se mata y va pactl", "sleep 30", R"(case "$1" in get-sink-volume) echo "Volume: mono: 1 / 9% / x";; *) echo "Mute: yes";; esac)",
       LecturaVolumen{9, true}},
      {"ninguno", "", "", std::nullopt},
  };
  // Each case gets its own folder, so a program left out really is absent from it. The system
  // folders follow in PATH because the scripts need tools such as sleep. In the hung case wpctl
  // would take 30 s, so the reader must give up on it and ask pactl.
  for (const auto& c : casos) {
    CarpetaTemporal dir;
    if (!c.wpctl.empty()) programa(dir, "wpctl", c.wpctl);
    if (!c.pactl.empty()) programa(dir, "pactl", c.pactl);
    prueba::VariableTemporal path("PATH", (dir.ruta() + ":/usr/bin:/bin").c_str());
    prueba::VariableTemporal idioma("LC_ALL", "es_ES.UTF-8");
    EXPECT_EQ(describir(leer()), describir(c.esperado)) << c.nombre;
  }
}
