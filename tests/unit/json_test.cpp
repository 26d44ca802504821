/*
 * Checks the JSON layer from both ends: the exact text it writes and what it accepts when reading.
 * Writing tests build a Json by hand and compare whole strings, so key order, escapes and number
 * format all count. Reading tests go through prueba::leerJsonEn, and Decodificador then pulls
 * typed fields out of the parsed value while remembering the first failure. mapaLibre sits between
 * the two, turning a parsed value into one with sorted keys that escribirJson can print.
 */
#include <gtest/gtest.h>

#include "comun.h"

#include "http/http.h"
#include "base/json.h"

using namespace zv;

TEST(NumeroJS, FormaMasCortaComoJavaScript) {
  // The cases sit on both sides of the switch to exponent form: 1e20 is written out in full and
  // 1e21 is not, 0.000001 stays decimal and 1e-7 does not. Negative zero loses its sign.
  struct Caso {
    double d;
    const char* texto;
  } casos[] = {
      {75, "75"},          {75.5, "75.5"},       {-75.6573, "-75.6573"}, {6.1847, "6.1847"},
      {0.1 + 0.2, "0.30000000000000004"},        {1e21, "1e+21"},        {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},      {0.000001, "0.000001"}, {123e-20, "1.23e-18"}, {-0.0, "0"},
      {1.5e300, "1.5e+300"}, {100, "100"},       {0.5, "0.5"},
  };
  for (const auto& c : casos) EXPECT_EQ(numeroJS(c.d), c.texto) << c.d;
}

TEST(EscribirJson, EscapaLoPeligrosoYRespetaElOrden) {
  Json registro = Json::object();
  registro["z"] = "<b>&</b>";
  registro["a"] = "l\u2028p\u2029";
  registro["n"] = 75.0;
  registro["e"] = Json::array();
  std::string s;
  ASSERT_TRUE(escribirJson(registro, s));
  EXPECT_EQ(s, R"({"z":"\u003cb\u003e\u0026\u003c/b\u003e","a":"l\u2028p\u2029","n":75,"e":[]})");

  // Unlike Json::object above, which keeps insertion order, mapa sorts by bytes, so "B" (0x42)
  // comes before "a" (0x61).
  Json m = mapa({{"b", 1}, {"a", 2}, {"B", 3}});
  ASSERT_TRUE(escribirJson(m, s));
  EXPECT_EQ(s, R"({"B":3,"a":2,"b":1})");
}

TEST(EscribirJson, SangradoDeDosBlancosSinSaltoFinal) {
  Json o = Json::object();
  o["a"] = Json::array({1, 2});
  o["b"] = Json::object();
  std::string s;
  ASSERT_TRUE(escribirJson(o, s, {.sangrado = true}));
  EXPECT_EQ(s, "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
}

TEST(EscribirJson, Utf8RotoSeCambiaYNoFinitoFalla) {
  std::string s;
  ASSERT_TRUE(escribirJson(Json(std::string("a\xff") + "b"), s));
  // The literal is split because b is a hex digit: "\xBDb" would be read as one escape.
  EXPECT_EQ(s, "\"a\xEF\xBF\xBD" "b\"");
  EXPECT_FALSE(escribirJson(Json(std::numeric_limits<double>::infinity()), s));
}

TEST(JsonResp, CabecerasYSaltoFinal) {
  auto r = jsonResp(405, mapa({{"error", "metodo"}}));
  EXPECT_EQ(r.estado, 405);
  EXPECT_EQ(r.cuerpo, "{\"error\":\"metodo\"}\n");
  EXPECT_EQ(r.cabecera("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.cabecera("Cache-Control"), "no-store");
}

TEST(LeerJson, UnValorYLoQueSigaSeIgnora) {
  Json j;
  EXPECT_TRUE(prueba::leerJsonEn(R"({"a":1} basura {)", j));
  EXPECT_EQ(j["a"], 1);
  EXPECT_FALSE(prueba::leerJsonEn(R"({"a":1)", j));
  EXPECT_FALSE(prueba::leerJsonEn("", j));
  EXPECT_FALSE(prueba::leerJsonEn("{a:1}", j));
  // Un cuerpo cortado por el tope deja el valor incompleto.
  EXPECT_FALSE(prueba::leerJsonEn(hastaLimite(R"({"pin":"1234"})", 8), j));
}

TEST(Decodificador, ClavesExactasOSinMayusculasYTiposEquivocados) {
  Json j;
  ASSERT_TRUE(prueba::leerJsonEn(R"({"Puerto":9000,"pin":1234,"TITULO":"t","titulo":"exacto","n":50.5,"g":"7","ok":true,"l":["a",2]})", j));
  Decodificador d(j);
  // n and g start non-zero to show that a field of the wrong type is reset to 0, not left as it
  // was.
  std::int64_t puerto = 0, n = 3, g = 4;
  std::string pin = "x", titulo;
  bool ok = false;
  std::vector<std::string> l;
  d.entero("puerto", puerto);
  d.texto("titulo", titulo);
  d.logico("ok", ok);
  EXPECT_TRUE(d.ok());
  d.texto("pin", pin);
  EXPECT_FALSE(d.ok());
  EXPECT_EQ(d.primerFallo(), "pin");
  d.entero("n", n);
  d.entero("g", g);
  d.textos("l", l);
  EXPECT_EQ(puerto, 9000);
  EXPECT_EQ(titulo, "exacto");
  EXPECT_TRUE(ok);
  EXPECT_EQ(pin, "");  // tipo equivocado: vacío
  EXPECT_EQ(n, 0);     // una fracción no es entero
  EXPECT_EQ(g, 0);     // un texto tampoco
  EXPECT_EQ(l, (std::vector<std::string>{"a", ""}));
}

TEST(Decodificador, EnterosFueraDeRangoYNoObjeto) {
  Json j;
  // b is INT64_MAX + 1, so it must fail instead of wrapping. d equals 100 but is written with an
  // exponent, and that form is not taken as an integer.
  ASSERT_TRUE(prueba::leerJsonEn(R"({"a":9223372036854775807,"b":9223372036854775808,"c":-9223372036854775808,"d":1e2})", j));
  Decodificador d(j);
  std::int64_t a = 0, b = 1, c = 0, e = 1;
  d.entero("a", a);
  d.entero("c", c);
  EXPECT_TRUE(d.ok());
  d.entero("b", b);
  d.entero("d", e);
  EXPECT_EQ(a, INT64_MAX);
  EXPECT_EQ(c, INT64_MIN);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(e, 0);
  EXPECT_FALSE(d.ok());

  ASSERT_TRUE(prueba::leerJsonEn("[1]", j));
  Decodificador lista(j);
  EXPECT_FALSE(lista.ok());
}

TEST(MapaLibre, OrdenaClavesYPasaNumerosADouble) {
  Json j;
  ASSERT_TRUE(prueba::leerJsonEn(R"({"b":{"y":1,"x":[{"k":2,"a":3}]},"a":12345678901234567890})", j));
  std::string s;
  ASSERT_TRUE(escribirJson(mapaLibre(j), s));
  // As a double, 12345678901234567890 keeps 17 significant digits, and the rest is filled with
  // zeros.
  EXPECT_EQ(s, R"({"a":12345678901234567000,"b":{"x":[{"a":3,"k":2}],"y":1}})");
}

TEST(LeerJson, AnidamientoExcesivoEsUnError) {
  Json j;
  // The limit is 512 levels: 512 open brackets pass and 513 fail.
  EXPECT_TRUE(prueba::leerJsonEn(std::string(512, '[') + std::string(512, ']'), j));
  EXPECT_FALSE(prueba::leerJsonEn(std::string(513, '[') + std::string(513, ']'), j));
  std::string error;
  // Una sola pasada con el tope: el motivo es la hondura, no lo que habría visto otra lectura sin él.
  EXPECT_FALSE(prueba::leerJsonEn(std::string(200000, '['), j, &error));
  EXPECT_EQ(error, "JSON con demasiados niveles anidados");
  EXPECT_FALSE(prueba::leerJsonEn("[1,]", j, &error));
  EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
  std::string s;
  EXPECT_TRUE(escribirJson(mapaLibre(Json::parse(std::string(500, '[') + std::string(500, ']'))), s));
}
