#include <gtest/gtest.h>

#include <atomic>

#include "http/eventos.h"

using namespace zv;

namespace {

// Un oyente que apunta lo que recibe.
class Apunta : public Oyente {
 public:
  void enviar(std::shared_ptr<const std::string> b) override { texto += *b; }
  bool abierto() const override { return abierto_; }
  void cerrar() override { abierto_ = false; }
  std::string texto;
  std::atomic<bool> abierto_{true};
};

}  // namespace

TEST(Eventos, TextoDeUnEvento) {
  struct Caso {
    std::string datos, esperado;
  } casos[] = {
      {"{\"a\":1}", "id: 7\nevent: panel\ndata: {\"a\":1}\n\n"},
      {"{\"a\":1}\n", "id: 7\nevent: panel\ndata: {\"a\":1}\n\n"},
      {"uno\ndos\r\ntres\rcuatro", "id: 7\nevent: panel\ndata: uno\ndata: dos\ndata: tres\ndata: cuatro\n\n"},
      {"", "id: 7\nevent: panel\ndata: \n\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(textoEvento(7, "panel", c.datos), c.esperado) << c.datos;
}

TEST(Eventos, LosPrimerosVanAntesYLosNumerosSuben) {
  Difusor d;
  auto a = std::make_shared<Apunta>();
  d.publicar("estado", "0");  // sin oyentes no se numera ni se manda nada
  d.alta(a, {{"panel", "p"}, {"estado", "e"}});
  d.publicar("volumen", "v");
  EXPECT_EQ(a->texto, "id: 1\nevent: panel\ndata: p\n\nid: 2\nevent: estado\ndata: e\n\nid: 3\nevent: volumen\ndata: v\n\n");
  auto b = std::make_shared<Apunta>();
  d.alta(b, {{"panel", "p"}});
  d.publicar("clima", "c");
  EXPECT_EQ(b->texto, "id: 4\nevent: panel\ndata: p\n\nid: 5\nevent: clima\ndata: c\n\n");
  EXPECT_EQ(d.oyentes(), 2u);
  a->cerrar();
  b.reset();
  EXPECT_EQ(d.oyentes(), 0u);
}

TEST(Eventos, ElLatidoSoloVaAQuienCallaYRevisarCierraAQuienYaNoPuede) {
  Difusor d;
  auto callado = std::make_shared<Apunta>(), vetado = std::make_shared<Apunta>();
  bool permitido = true;
  d.alta(callado, {});
  d.alta(vetado, {}, [&permitido] { return permitido; });
  d.latir(std::chrono::hours(1));
  EXPECT_EQ(callado->texto, "");
  d.latir(std::chrono::seconds(0));
  EXPECT_EQ(callado->texto, ": latido\n\n");
  EXPECT_EQ(vetado->texto, ": latido\n\n");
  d.revisar();
  EXPECT_TRUE(vetado->abierto());
  permitido = false;
  d.revisar();
  EXPECT_FALSE(vetado->abierto());
  EXPECT_TRUE(callado->abierto());
  d.publicar("estado", "e");
  EXPECT_EQ(vetado->texto, ": latido\n\n");
  EXPECT_EQ(d.oyentes(), 1u);
}
