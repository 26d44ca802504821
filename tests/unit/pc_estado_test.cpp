/*
 * Checks the PC status reply from raw readings to the final HTTP body. armarEstado is fed
 * hand-made LecturasPC values, so its conversions and missing groups can be tested without real
 * hardware. MuestreadorCPU keeps the previous sample and computes load from the difference, which
 * makes the order of calls matter. The later tests read the real Linux system and compare it with
 * /proc and statvfs, and the last one calls the estado handler with a known configuration.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "comun.h"
#include "pc/api.h"
#include "pc/plataforma.h"
#include "sistema/sistema.h"

using namespace zv;

namespace {
constexpr std::uint64_t kGiB = 1ull << 30;
}

TEST(ArmarEstado, GruposEnterosYConversionAGiB) {
  // The numbers give round results: 12 of 16 GiB used is 75 %, 375 of 500 GiB is 75 %, and 3601999
  // ms is cut to 3601 s, not rounded. The first address is reported even though it is a 169.254
  // one.
  LecturasPC completo;
  completo.cpu = 12.5;
  completo.memTotal = 16 * kGiB;
  completo.memDisponible = 4 * kGiB;
  completo.discoTotal = 500 * kGiB;
  completo.discoLibre = 125 * kGiB;
  completo.arranqueMs = 3'601'999;
  completo.ips = {"169.254.3.4", "192.168.1.20"};
  std::string s;
  ASSERT_TRUE(escribirJson(mapaLibre(armarEstado(completo)), s));
  EXPECT_EQ(s,
            "{\"cpu\":12.5,\"disco_libre_gb\":125,\"disco_pct\":75,\"disco_total_gb\":500,\"ip\":\"169.254.3.4\","
            "\"ram_pct\":75,\"ram_total_gb\":16,\"ram_usada_gb\":12,\"red\":\"Conectado\",\"uptime_seg\":3601}");

  struct Caso {
    const char* nombre;
    std::function<void(LecturasPC&)> cambiar;
    // A group whose reading fails, or whose total is 0, disappears whole instead of showing zeros
    // or dividing by 0.
    std::vector<std::string> ausentes;
  } casos[] = {
      {"memoria que falla", [](LecturasPC& l) { l.memTotal.reset(); l.memDisponible.reset(); },
       {"ram_pct", "ram_usada_gb", "ram_total_gb"}},
      {"memoria total 0", [](LecturasPC& l) { l.memTotal = 0; l.memDisponible = 0; },
       {"ram_pct", "ram_usada_gb", "ram_total_gb"}},
      {"disco que falla", [](LecturasPC& l) { l.discoTotal.reset(); l.discoLibre.reset(); },
       {"disco_pct", "disco_libre_gb", "disco_total_gb"}},
      {"disco de tamaño 0", [](LecturasPC& l) { l.discoTotal = 0; l.discoLibre = 0; },
       {"disco_pct", "disco_libre_gb", "disco_total_gb"}},
      {"sin tiempo de arranque", [](LecturasPC& l) { l.arranqueMs = 0; }, {"uptime_seg"}},
      {"sin red", [](LecturasPC& l) { l.ips.clear(); }, {"ip"}},
  };
  for (const auto& c : casos) {
    LecturasPC l = completo;
    c.cambiar(l);
    Json e = armarEstado(l);
    for (const auto& k : c.ausentes) EXPECT_FALSE(e.contains(k)) << c.nombre << ": " << k;
    // The full reply has 10 keys, so this also catches a key lost from another group. "red" stays
    // without addresses and changes its text.
    EXPECT_EQ(e.size(), 10 - c.ausentes.size()) << c.nombre;
    EXPECT_EQ(e["red"], l.ips.empty() ? "Sin red" : "Conectado") << c.nombre;
  }
}

TEST(ArmarEstado, NumerosConTodasSusCifras) {
  LecturasPC l;
  l.memTotal = 17'000'000'000ull;
  l.memDisponible = 5'123'456'789ull;
  Json e = armarEstado(l);
  double usada = 17'000'000'000.0 - 5'123'456'789.0;
  EXPECT_EQ(e["ram_pct"].get<double>(), usada * 100 / 17'000'000'000.0);
  // The factor is 2^-30, so multiplying by it equals dividing by kGiB. The comparison is exact:
  // rounding to a few decimals would fail here.
  EXPECT_EQ(e["ram_usada_gb"].get<double>(), usada * 9.313225746154785e-10);
  EXPECT_EQ(e["ram_total_gb"].get<double>(), 17'000'000'000.0 / kGiB);
}

// The second field already includes the idle time, so the total is the growth of the second and
// third fields, and load is (total - idle) / total. In the last step the total is 100 + 100 = 200
// and idle 50, which gives 75. A failed reading, or one with no growth, repeats the last result
// and so avoids dividing by 0.
TEST(MuestreadorCPU, SecuenciaDeMuestras) {
  struct Paso {
    std::optional<TiemposCPU> muestra;
    double esperado;
  } pasos[] = {
      {TiemposCPU{100, 1000, 500}, 0},          // la primera solo se guarda
      {TiemposCPU{400, 1600, 900}, 70},         // total 600+400, ocioso 300
      {std::nullopt, 70},                       // la lectura falla: se repite
      {TiemposCPU{400, 1600, 900}, 70},         // el mismo tic: se repite
      {TiemposCPU{1400, 2600, 900}, 0},         // todo ocioso
      {TiemposCPU{1400, 2700, 1000}, 100},      // nada ocioso
      {TiemposCPU{1450, 2800, 1100}, 75},
  };
  MuestreadorCPU m;
  for (std::size_t i = 0; i < std::size(pasos); ++i) {
    auto t = pasos[i].muestra;
    EXPECT_DOUBLE_EQ(m.muestra([&] { return t; }), pasos[i].esperado) << "paso " << i;
  }
}

TEST(MuestreadorCPU, SinMuestraPreviaLaLecturaFallidaDaCero) {
  MuestreadorCPU m;
  EXPECT_EQ(m.muestra([] { return std::optional<TiemposCPU>(); }), 0);
  EXPECT_EQ(m.muestra([] { return std::optional<TiemposCPU>(TiemposCPU{1, 2, 3}); }), 0);
}

TEST(MuestreadorCPU, LeerCalcularYGuardarEsUnSoloPaso) {
  MuestreadorCPU m;
  std::atomic<int> dentro{0};
  std::atomic<bool> solapadas{false};
  std::atomic<std::uint64_t> reloj{1000};
  auto leer = [&]() -> std::optional<TiemposCPU> {
    // fetch_add returns the earlier count, so anything but 0 means another thread is already
    // reading. The pause below widens the window in which an overlap would show.
    if (dentro.fetch_add(1) != 0) solapadas = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::uint64_t t = reloj.fetch_add(100);
    dentro.fetch_sub(1);
    // Each tick adds 50 idle to a total of 100 + 50, so any two samples in order give 100 / 150,
    // or 200/3 %. The first sample gives 0, and samples stored out of order would make the
    // differences run backwards.
    return TiemposCPU{t / 2, t, t / 2};
  };
  std::vector<std::thread> hilos;
  std::atomic<bool> fueraDeRango{false};
  for (int i = 0; i < 4; ++i)
    hilos.emplace_back([&] {
      for (int j = 0; j < 50; ++j) {
        double c = m.muestra(leer);
        if (c != 0 && std::abs(c - 200.0 / 3) > 1e-9) fueraDeRango = true;
      }
    });
  for (auto& h : hilos) h.join();
  EXPECT_FALSE(solapadas);
  EXPECT_FALSE(fueraDeRango);
}

namespace {

// Returns the field in bytes, as /proc/meminfo counts in units of 1024, or 0 if it is not found.
// It reads name, value and unit together, so it suits fields that carry a unit, such as MemTotal.
std::uint64_t campoMeminfo(const std::string& clave) {
  std::ifstream f("/proc/meminfo");
  std::string k;
  std::uint64_t v;
  std::string unidad;
  while (f >> k >> v >> unidad)
    if (k == clave + ":") return v * 1024;
  return 0;
}

}  // namespace

TEST(LeerEstadoPC, LecturasDeLinuxContraProc) {
  Json e = leerEstadoPC();
  for (const char* k : {"cpu", "ram_pct", "ram_usada_gb", "ram_total_gb", "disco_pct", "disco_libre_gb",
                        "disco_total_gb", "uptime_seg", "red"})
    EXPECT_TRUE(e.contains(k)) << k;
  EXPECT_EQ(e["ram_total_gb"].get<double>(), static_cast<double>(campoMeminfo("MemTotal")) * 9.313225746154785e-10);
  double ram = e["ram_pct"].get<double>();
  EXPECT_GT(ram, 0);
  EXPECT_LT(ram, 100);

  double segundos = 0;
  std::ifstream("/proc/uptime") >> segundos;
  // Uptime is read again a moment later and the status drops fractions of a second, hence the
  // margin. Total memory and disk size hold still, so they are compared exactly.
  EXPECT_NEAR(static_cast<double>(e["uptime_seg"].get<std::uint64_t>()), segundos, 2.0);

  struct statvfs sv;
  ASSERT_EQ(::statvfs("/", &sv), 0);
  EXPECT_EQ(e["disco_total_gb"].get<double>(),
            static_cast<double>(static_cast<std::uint64_t>(sv.f_blocks) * sv.f_frsize) * 9.313225746154785e-10);

  auto ips = ipsLocales();
  // A machine without a network is valid here, which is why "ip" is not in the list of required
  // keys above.
  if (ips.empty()) {
    EXPECT_EQ(e["red"], "Sin red");
    EXPECT_FALSE(e.contains("ip"));
  } else {
    EXPECT_EQ(e["red"], "Conectado");
    EXPECT_EQ(e["ip"], ips.front());
  }
}

TEST(CpuPorcentaje, TrasTrabajarDaUnaCargaEntreCeroYCien) {
  // Leaves a sample to compare with; the loop then keeps a core busy for 300 ms so that the second
  // call has load to measure.
  cpuPorcentaje();
  auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  volatile std::uint64_t x = 0;
  while (std::chrono::steady_clock::now() < fin) x = x + 1;
  double c = cpuPorcentaje();
  EXPECT_GT(c, 0);
  EXPECT_LE(c, 100);
}

TEST(Estado, RespuestaConVersionYCiudadEnOrdenDeBytes) {
  prueba::CarpetaTemporal carpeta;
  prueba::estadoLimpio(carpeta);
  instalarConfig([](const Config& c) {
    Config n = c;
    n.Ciudad = "Medellín <centro>";
    return n;
  });
  // Unlike accion, this handler answers 200 to each of these methods.
  for (const char* metodo : {"GET", "POST", "DELETE"}) {
    Peticion r;
    r.metodo = metodo;
    auto resp = estado(r);
    EXPECT_EQ(resp.estado, 200) << metodo;
    EXPECT_EQ(resp.cabecera("Cache-Control"), "no-store");
    Json j;
    ASSERT_TRUE(prueba::leerJsonEn(resp.cuerpo, j)) << resp.cuerpo;
    EXPECT_EQ(j["version"], "0.12.2");
    EXPECT_EQ(j["ciudad"], "Medellín <centro>");
    // Looks at the raw body because parsing undoes the escapes.
    EXPECT_NE(resp.cuerpo.find("Medellín \\u003ccentro\\u003e"), std::string::npos) << resp.cuerpo;
    std::string anterior;
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Json keeps the order of the text, so walking it checks the order sent. The empty starting
      // string sorts before the first key.
      EXPECT_LT(anterior, it.key());
      anterior = it.key();
    }
  }
}
