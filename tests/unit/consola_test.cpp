#include <gtest/gtest.h>

#include <sstream>

#include "app/consola.h"

using namespace zv;

TEST(Cartel, ConYSinDireccionesDeRed) {
  // The heading and the closing lines are common to both cases; only the part between them depends
  // on the address list.
  const std::string cabeza =
      "==============================================\n"
      "  ZUNEL VIZI v0.12.2 \u2014 panel para el iPad\n"
      "==============================================\n"
      "\n"
      "  En el iPad (misma WiFi) abre Safari y escribe:\n";
  const std::string cola =
      "    (en este PC también sirve http://localhost:8765/configurar)\n"
      "\n"
      "  Deja esta ventana abierta. Para cerrar ZUNEL Vizi, ciérrala.\n"
      "\n";
  std::ostringstream sin;
  // With no addresses the banner falls back to localhost, adds the WiFi hint and lists no settings
  // address of its own; the one in the closing lines remains.
  imprimirBanner(sin, 8765, "1234", {});
  EXPECT_EQ(sin.str(), cabeza +
                           "    http://localhost:8765\n"
                           "  (No se detectó IP de red; revisa la conexión WiFi del PC.)\n"
                           "\n"
                           "  PIN para conectar el iPad:  1234\n"
                           "\n"
                           "  Para cambiar widgets, tamaños, accesos y skins:\n" +
                           cola);
  std::ostringstream dos;
  // The PIN travels as text, which keeps the leading zeros of 0042. Each address appears twice,
  // plain and with /configurar, in the order given.
  imprimirBanner(dos, 8765, "0042", {"192.168.1.20", "169.254.3.4"});
  EXPECT_EQ(dos.str(), cabeza +
                           "    http://192.168.1.20:8765\n"
                           "    http://169.254.3.4:8765\n"
                           "\n"
                           "  PIN para conectar el iPad:  0042\n"
                           "\n"
                           "  Para cambiar widgets, tamaños, accesos y skins:\n"
                           "    http://192.168.1.20:8765/configurar\n"
                           "    http://169.254.3.4:8765/configurar\n" +
                           cola);
}

TEST(Cartel, ElNombreEnLaRedPrimeroYSoloConRed) {
  std::ostringstream con;
  imprimirBanner(con, 8765, "1234", {"192.168.1.20"}, "salon.local");
  EXPECT_NE(con.str().find("escribe:\n"
                           "    http://salon.local:8765\n"
                           "    http://192.168.1.20:8765\n\n"),
            std::string::npos)
      << con.str();
  EXPECT_NE(con.str().find("skins:\n"
                           "    http://salon.local:8765/configurar\n"
                           "    http://192.168.1.20:8765/configurar\n"
                           "    (en este PC también sirve http://localhost:8765/configurar)\n"),
            std::string::npos)
      << con.str();
  // Sin red el nombre no lleva a ninguna parte: el cartel queda como siempre.
  std::ostringstream sin, antes;
  imprimirBanner(sin, 8765, "1234", {}, "salon.local");
  imprimirBanner(antes, 8765, "1234", {});
  EXPECT_EQ(sin.str(), antes.str());
}

TEST(Cartel, FalloDeInicio) {
  std::ostringstream o;
  // The cause is printed unchanged on its own line, between the explanation and the prompt.
  imprimirFalloInicio(o, "listen tcp :8765: Address already in use");
  EXPECT_EQ(o.str(),
            "No se pudo iniciar. ¿Ya hay otro ZUNEL Vizi abierto o el puerto está ocupado?\n"
            "listen tcp :8765: Address already in use\n"
            "Pulsa Enter para salir.\n");
}
