#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dns.h"

namespace {

using namespace zv::dns;
using Bytes = std::vector<std::uint8_t>;

// Una consulta como la escribe un iPad: cabecera, una pregunta y lo que se añada detrás.
Bytes consulta(std::uint16_t id, const std::string& nombre, std::uint16_t tipo, bool qu = false) {
  Mensaje m;
  m.id = id;
  m.preguntas.push_back({nombre, tipo, kClaseIN, qu});
  return escribirMensaje(m);
}

Propio pc() { return {"salon.local", {{{10, 0, 0, 5}}}, {{{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}}}}; }

TEST(Dns, IdaYVueltaConMayusculasYEtiquetasRaras) {
  Mensaje m;
  m.id = 0x1234;
  m.banderas = 0x8400;
  m.preguntas.push_back({"salon.local", kTipoA, kClaseIN, true});
  Registro r;
  r.nombre = "a\\2eb.local";  // una etiqueta "a.b", no dos
  r.tipo = kTipoA;
  r.exclusivo = true;
  r.vida = 120;
  r.datos = {1, 2, 3, 4};
  m.respuestas.push_back(r);
  auto b = escribirMensaje(m);
  ASSERT_FALSE(b.empty());
  b[13] = 'S';  // "Salon": se lee en minúsculas
  auto l = leerMensaje(b.data(), b.size());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->id, 0x1234);
  ASSERT_EQ(l->preguntas.size(), 1u);
  EXPECT_EQ(l->preguntas[0].nombre, "salon.local");
  EXPECT_TRUE(l->preguntas[0].unicast);
  ASSERT_EQ(l->respuestas.size(), 1u);
  EXPECT_EQ(l->respuestas[0].nombre, "a\\2eb.local");
  EXPECT_TRUE(l->respuestas[0].exclusivo);
  EXPECT_EQ(l->respuestas[0].datos, (Bytes{1, 2, 3, 4}));
}

TEST(Dns, NombreComprimidoHaciaAtras) {
  // Pregunta por salon.local y respuesta con un puntero a la pregunta (desplazamiento 12).
  Bytes b = {0, 0, 0x84, 0, 0, 1, 0, 1, 0, 0, 0, 0, 5, 's', 'a', 'l', 'o', 'n', 5, 'l', 'o', 'c', 'a', 'l', 0, 0, 1, 0, 1,
             0xC0, 12, 0, 1, 0x80, 1, 0, 0, 0, 120, 0, 4, 10, 0, 0, 9};
  auto l = leerMensaje(b.data(), b.size());
  ASSERT_TRUE(l);
  ASSERT_EQ(l->respuestas.size(), 1u);
  EXPECT_EQ(l->respuestas[0].nombre, "salon.local");
  EXPECT_EQ(l->respuestas[0].datos, (Bytes{10, 0, 0, 9}));
}

// Paquetes que no deben leerse: cada uno, además, cortado en cada byte.
TEST(Dns, MalFormadosNoSeLeen) {
  Bytes buena = consulta(7, "salon.local", kTipoA);
  Bytes etiqueta64(12, 0);
  etiqueta64[5] = 1;
  etiqueta64.push_back(64);
  etiqueta64.insert(etiqueta64.end(), 64, 'a');
  etiqueta64.insert(etiqueta64.end(), {0, 0, 1, 0, 1});
  Bytes largo(12, 0);  // 130 etiquetas de un byte: 260 bytes de nombre
  largo[5] = 1;
  for (int i = 0; i < 130; ++i) largo.insert(largo.end(), {1, 'x'});
  largo.insert(largo.end(), {0, 0, 1, 0, 1});
  const struct {
    const char* que;
    Bytes b;
  } casos[] = {
      {"vacío", {}},
      {"cabecera corta", {0, 0, 0, 0, 0, 1}},
      {"puntero a sí mismo", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 12, 0, 1, 0, 1}},
      {"puntero hacia delante", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 14, 0, 0, 1, 0, 1}},
      {"dos punteros en bucle", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 'a', 0xC0, 12, 0, 1, 0, 1}},
      {"puntero cortado", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0}},
      {"tipo de etiqueta reservado", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 1, 0, 1}},
      {"65535 preguntas", {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"65535 respuestas", {0, 0, 0x84, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"A con 5 bytes", {0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 5, 1, 2, 3, 4, 5}},
      {"datos más largos que el paquete", {0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 1, 0, 0, 0, 1, 0, 9, 1}},
      {"etiqueta de 64", etiqueta64},
      {"nombre de más de 255", largo},
  };
  for (const auto& c : casos) EXPECT_FALSE(leerMensaje(c.b.data(), c.b.size())) << c.que;
  for (std::size_t n = 0; n < buena.size(); ++n) EXPECT_FALSE(leerMensaje(buena.data(), n)) << "cortada en " << n;
  EXPECT_TRUE(leerMensaje(buena.data(), buena.size()));
  Bytes enorme(kMaxMensaje + 1, 0);
  EXPECT_FALSE(leerMensaje(enorme.data(), enorme.size()));
}

TEST(Dns, ContestaAyAAAAConLaVidaYElDestinoQueTocan) {
  const struct {
    const char* que;
    std::uint16_t tipo;
    bool qu;
    std::uint16_t puerto;
    std::size_t respuestas, adicionales;
    bool directa;
    std::uint32_t vida;
  } casos[] = {
      {"A al grupo", kTipoA, false, 5353, 1, 1, false, kVida},
      {"AAAA al grupo", kTipoAAAA, false, 5353, 1, 1, false, kVida},
      {"cualquiera", kTipoTodos, false, 5353, 2, 0, false, kVida},
      {"bit QU: directa", kTipoA, true, 5353, 1, 1, true, kVida},
      {"cliente corriente: directa y corta", kTipoA, false, 40000, 1, 1, true, kVidaLegada},
  };
  for (const auto& c : casos) {
    auto b = consulta(0xBEEF, "SALON.local", c.tipo, c.qu);
    auto m = leerMensaje(b.data(), b.size());
    ASSERT_TRUE(m);
    auto r = contestar(*m, pc(), c.puerto);
    ASSERT_TRUE(r) << c.que;
    EXPECT_EQ(r->directa, c.directa) << c.que;
    EXPECT_EQ(r->mensaje.respuestas.size(), c.respuestas) << c.que;
    EXPECT_EQ(r->mensaje.adicionales.size(), c.adicionales) << c.que;
    EXPECT_EQ(r->mensaje.banderas, 0x8400) << c.que;
    for (const auto& reg : r->mensaje.respuestas) {
      EXPECT_EQ(reg.vida, c.vida) << c.que;
      EXPECT_EQ(reg.nombre, "salon.local");
    }
    const bool legada = c.puerto != kPuerto;
    // Al cliente corriente: su id y su pregunta de vuelta, sin el bit de caché.
    EXPECT_EQ(r->mensaje.id, legada ? 0xBEEF : 0) << c.que;
    EXPECT_EQ(r->mensaje.preguntas.size(), legada ? 1u : 0u) << c.que;
    EXPECT_EQ(r->mensaje.respuestas[0].exclusivo, !legada) << c.que;
    EXPECT_FALSE(escribirMensaje(r->mensaje).empty());
  }
}

TEST(Dns, LoQueNoEsParaNosotrosNoSeContesta) {
  auto otroNombre = consulta(0, "cocina.local", kTipoA);
  auto otroTipo = consulta(0, "salon.local", 16);  // TXT
  Mensaje respuesta;
  respuesta.banderas = 0x8400;
  respuesta.preguntas.push_back({"salon.local", kTipoA, kClaseIN, false});
  Mensaje sabido = *leerMensaje(consulta(0, "salon.local", kTipoA).data(), 29);
  sabido.respuestas = registrosDe(pc(), kVida);  // ya tiene la A con vida de sobra
  Mensaje operacion = *leerMensaje(otroNombre.data(), otroNombre.size());
  operacion.preguntas[0].nombre = "salon.local";
  operacion.banderas = 0x2800;  // una actualización, no una consulta
  for (const Mensaje& m : {*leerMensaje(otroNombre.data(), otroNombre.size()), *leerMensaje(otroTipo.data(), otroTipo.size()),
                           respuesta, sabido, operacion})
    EXPECT_FALSE(contestar(m, pc(), kPuerto));
}

TEST(Dns, SinDireccionDelTipoPedidoDiceQueNoExiste) {
  Propio soloV4 = pc();
  soloV4.v6.clear();
  auto b = consulta(0, "salon.local", kTipoAAAA);
  auto r = contestar(*leerMensaje(b.data(), b.size()), soloV4, kPuerto);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->mensaje.respuestas.size(), 1u);
  EXPECT_EQ(r->mensaje.respuestas[0].tipo, kTipoNSEC);
  EXPECT_EQ(r->mensaje.adicionales.size(), 1u);  // la A que sí hay
}

TEST(Dns, ChoqueSoloConDatosAjenos) {
  Propio yo = pc();
  Propio otro = {"salon.local", {{{10, 0, 0, 9}}}, {}};
  Mensaje suyo = anuncio(otro, kVida);
  Mensaje mio = anuncio(yo, kVida);
  Mensaje despedida = anuncio(otro, 0);
  EXPECT_TRUE(hayChoque(suyo, "salon.local", yo));
  EXPECT_FALSE(hayChoque(mio, "salon.local", yo));
  EXPECT_FALSE(hayChoque(suyo, "salon-2.local", yo));
  EXPECT_FALSE(hayChoque(despedida, "salon.local", yo));
  // Dos sondeando a la vez: pierde quien propone los datos menores.
  Propio mayor = {"salon.local", {{{10, 0, 0, 200}}}, {}};
  Propio menor = {"salon.local", {{{10, 0, 0, 1}}}, {}};
  EXPECT_TRUE(hayChoque(sonda(mayor, false), "salon.local", menor));
  EXPECT_FALSE(hayChoque(sonda(menor, false), "salon.local", mayor));
  EXPECT_FALSE(hayChoque(sonda(yo, false), "salon.local", yo));
}

TEST(Dns, NombreSaneado) {
  const struct {
    const char* entrada;
    const char* salida;
  } casos[] = {
      {"SALON", "salon"},          {"Mi_PC.casa", "mi-pc-casa"}, {"José-PC", "jos--pc"},
      {"pc 2", "pc-2"},            {"---", ""},                  {"", ""},
      {"ñ", ""},                   {"a\xF0\x9F\x98\x80" "b", "a-b"},
  };
  for (const auto& c : casos) EXPECT_EQ(sanearNombre(c.entrada), c.salida) << c.entrada;
  std::string largo(80, 'x');
  EXPECT_EQ(sanearNombre(largo).size(), 63u);
  EXPECT_EQ(nombreConNumero(std::string(63, 'x'), 12), std::string(60, 'x') + "-12");
  EXPECT_EQ(nombreConNumero("salon", 2), "salon-2");
}

}  // namespace
