#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "http/trabajadores.h"

using namespace zv;
using namespace std::chrono_literals;

namespace {

// Una puerta que retiene a las tareas hasta abrirla.
struct Puerta {
  std::mutex mu;
  std::condition_variable cv;
  bool abierta = false;
  int dentro = 0;
  void pasar() {
    std::unique_lock lock(mu);
    ++dentro;
    cv.notify_all();
    cv.wait(lock, [this] { return abierta; });
  }
  bool esperarDentro(int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return dentro >= n; });
  }
  void abrir() {
    std::lock_guard lock(mu);
    abierta = true;
    cv.notify_all();
  }
};

template <class F>
bool esperarQue(F f) {
  for (int i = 0; i < 1000; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

}  // namespace

TEST(Trabajadores, NoPasaDelTopeYLoQueEsperaSeHaceDespues) {
  Trabajadores t(3);
  EXPECT_EQ(t.hilos(), 0u) << "sin trabajo no hay hilos";
  Puerta puerta;
  std::atomic<int> hechas{0};
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(t.encargar([&] {
      puerta.pasar();
      ++hechas;
    }));
  ASSERT_TRUE(puerta.esperarDentro(3));
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard lock(puerta.mu);
    EXPECT_EQ(puerta.dentro, 3) << "a la vez, solo el tope";
  }
  EXPECT_EQ(t.hilos(), 3u);
  puerta.abrir();
  EXPECT_TRUE(esperarQue([&] { return hechas == 7; }));
}

TEST(Trabajadores, LosOciososSeVanYVuelvenConTrabajoNuevo) {
  Trabajadores t(4, 30ms);
  std::atomic<int> hechas{0};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.encargar([&] { ++hechas; }));
  EXPECT_TRUE(esperarQue([&] { return hechas == 4; }));
  EXPECT_TRUE(esperarQue([&] { return t.hilos() == 0; })) << t.hilos() << " hilos siguen sin trabajo";
  ASSERT_TRUE(t.encargar([&] { ++hechas; }));
  EXPECT_TRUE(esperarQue([&] { return hechas == 5; }));
}

TEST(Trabajadores, UnaExcepcionNoMataAlHilo) {
  Trabajadores t(1);
  std::atomic<bool> despues{false};
  ASSERT_TRUE(t.encargar([] { throw std::runtime_error("fallo"); }));
  ASSERT_TRUE(t.encargar([&] { despues = true; }));
  EXPECT_TRUE(esperarQue([&] { return despues.load(); }));
  EXPECT_EQ(t.hilos(), 1u);
}

TEST(Trabajadores, AlDestruirseEsperaALaTareaEnCurso) {
  Puerta puerta;
  std::atomic<int> hechas{0};
  std::atomic<bool> destruido{false};
  auto t = std::make_unique<Trabajadores>(1);
  ASSERT_TRUE(t->encargar([&] {
    puerta.pasar();
    ++hechas;
  }));
  ASSERT_TRUE(puerta.esperarDentro(1));
  std::thread destruir([&] {
    t.reset();
    destruido = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(destruido) << "un guardado a medias no se corta";
  puerta.abrir();
  destruir.join();
  EXPECT_EQ(hechas, 1);
}
