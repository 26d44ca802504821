#include "http/rutas.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <utility>

namespace zv {

namespace {

std::string_view bytesDe(const unsigned char* d, std::size_t n) { return {reinterpret_cast<const char*>(d), n}; }

std::string entreComillas(std::string_view etiqueta) {
  std::string r;
  r.reserve(etiqueta.size() + 2);
  r.append(1, '"').append(etiqueta).append(1, '"');
  return r;
}

// La etiqueta de la versión comprimida: otros bytes, otra etiqueta fuerte.
std::string etiquetaGzip(std::string_view etiqueta) { return std::string(etiqueta) + "-gz"; }

// Un qvalue: "0", "0.5", "1", "1.000". Falso si no se entiende.
bool leerQ(std::string_view v, bool& positivo) {
  if (v.empty() || v.size() > 5 || (v[0] != '0' && v[0] != '1')) return false;
  positivo = v[0] == '1';
  if (v.size() == 1) return true;
  if (v[1] != '.') return false;
  for (char c : v.substr(2)) {
    if (c < '0' || c > '9' || (v[0] == '1' && c != '0')) return false;
    if (c != '0') positivo = true;
  }
  return true;
}

}  // namespace

bool aceptaGzip(const Peticion& p) {
  std::optional<bool> gzip, comodin;
  for (const auto& [k, v] : p.cabeceras) {
    if (!igualesSinMayusculas(k, "Accept-Encoding")) continue;
    std::string_view resto = v;
    while (!resto.empty()) {
      auto coma = resto.find(',');
      std::string_view elemento = resto.substr(0, coma);
      resto = coma == std::string_view::npos ? std::string_view{} : resto.substr(coma + 1);
      auto pyc = elemento.find(';');
      std::string_view codificacion = recortar(elemento.substr(0, pyc));
      std::string_view parametros = pyc == std::string_view::npos ? std::string_view{} : elemento.substr(pyc + 1);
      bool vale = true;
      while (!parametros.empty()) {
        auto sig = parametros.find(';');
        std::string_view par = parametros.substr(0, sig);
        parametros = sig == std::string_view::npos ? std::string_view{} : parametros.substr(sig + 1);
        auto igual = par.find('=');
        if (igual == std::string_view::npos || !igualesSinMayusculas(recortar(par.substr(0, igual)), "q")) continue;
        // Un q que no se entiende no acepta nada: mejor el archivo tal cual que uno que el cliente no sepa leer.
        if (!leerQ(recortar(par.substr(igual + 1)), vale)) vale = false;
      }
      if (igualesSinMayusculas(codificacion, "gzip") || igualesSinMayusculas(codificacion, "x-gzip")) {
        if (!gzip) gzip = vale;
      } else if (codificacion == "*") {
        if (!comodin) comodin = vale;
      }
    }
  }
  return gzip ? *gzip : comodin.value_or(false);
}

bool coincideEtiqueta(std::string_view s, std::initializer_list<std::string_view> etiquetas) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
      continue;
    }
    if (c == '*') return true;
    if (s.compare(i, 2, "W/") == 0) i += 2;  // If-None-Match compara también las débiles
    if (i >= s.size() || s[i] != '"') return false;
    auto fin = s.find('"', i + 1);
    if (fin == std::string_view::npos) return false;
    std::string_view e = s.substr(i + 1, fin - i - 1);
    for (auto x : etiquetas)
      if (e == x) return true;
    i = fin + 1;
  }
  return false;
}

Manejador servirArchivo(std::string nombre, std::string tipo) {
  const ArchivoWeb* a = archivoWeb(nombre);
  // Todo lo de la respuesta se prepara una vez: el archivo no cambia mientras el programa corre.
  std::string etiqueta = a ? std::string(a->etiqueta) : std::string();
  std::string etiquetaGz = etiquetaGzip(etiqueta);
  std::string cabeceraEtiqueta = entreComillas(etiqueta), cabeceraEtiquetaGz = entreComillas(etiquetaGz);
  return [a, tipo = std::move(tipo), etiqueta, etiquetaGz, cabeceraEtiqueta, cabeceraEtiquetaGz](const Peticion& p) {
    Respuesta r;
    if (!a) {
      r.estado = 404;
      r.poner("Content-Type", "text/plain; charset=utf-8");
      r.cuerpo = "404 page not found\n";
      return r;
    }
    bool gz = a->comprimido && aceptaGzip(p);
    r.cabeceras.reserve(5);
    r.cabeceras.emplace_back("Content-Type", tipo);
    r.cabeceras.emplace_back("Cache-Control", "no-cache");
    r.cabeceras.emplace_back("ETag", gz ? cabeceraEtiquetaGz : cabeceraEtiqueta);
    if (a->comprimido) r.cabeceras.emplace_back("Vary", "Accept-Encoding");
    if ((p.metodo == "GET" || p.metodo == "HEAD") && coincideEtiqueta(p.cabecera("If-None-Match"), {etiqueta, etiquetaGz})) {
      r.estado = 304;
      return r;
    }
    if (gz) {
      r.cabeceras.emplace_back("Content-Encoding", "gzip");
      r.fijo = bytesDe(a->comprimido, a->largoComprimido);
    } else {
      r.fijo = bytesDe(a->datos, a->largo);
    }
    return r;
  };
}

namespace {

// "bytes=A-B", "bytes=A-" o "bytes=-N" sobre un archivo de `largo` bytes: [desde, hasta] incluido. Nada si la
// cabecera no se entiende o pide varios trozos (va el archivo entero); {1, 0} si no hay nada que dar.
std::optional<std::pair<std::size_t, std::size_t>> rangoPedido(std::string_view r, std::size_t largo) {
  constexpr std::string_view kBytes = "bytes=";
  if (r.rfind(kBytes, 0) != 0 || r.find(',') != std::string_view::npos) return std::nullopt;
  r.remove_prefix(kBytes.size());
  auto guion = r.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  auto numero = [](std::string_view s) -> std::optional<std::size_t> {
    std::size_t v = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits: "10x", an empty string or a number too large for size_t makes
    // the header count as not understood.
    if (s.empty() || ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
    return v;
  };
  std::string_view a = r.substr(0, guion), b = r.substr(guion + 1);
  if (a.empty()) {
    auto n = numero(b);
    if (!n) return std::nullopt;
    if (*n == 0 || largo == 0) return std::pair<std::size_t, std::size_t>{1, 0};
    // With largo 1000, "bytes=-200" gives {800, 999}. The min makes "bytes=-5000" start at 0
    // instead of wrapping around.
    return std::pair{largo - std::min(*n, largo), largo - 1};
  }
  auto desde = numero(a);
  // An open end borrows desde so that it passes the order check below; the return line then
  // replaces it with the last byte.
  auto hasta = b.empty() ? desde : numero(b);
  if (!desde || !hasta || *hasta < *desde) return std::nullopt;
  // Also catches an empty file, so largo - 1 below cannot wrap. With largo 1000, "bytes=1000-"
  // ends here and "bytes=900-4999" becomes {900, 999}.
  if (*desde >= largo) return std::pair<std::size_t, std::size_t>{1, 0};
  return std::pair{*desde, b.empty() ? largo - 1 : std::min(*hasta, largo - 1)};
}

}  // namespace

// Safari pide los vídeos por trozos y no reproduce uno que no se pueda pedir así.
Manejador servirArchivoPorTrozos(std::string nombre, std::string tipo) {
  auto entero = servirArchivo(nombre, tipo);
  const ArchivoWeb* a = archivoWeb(nombre);
  std::string etiqueta = a ? std::string(a->etiqueta) : std::string();
  return [a, tipo = std::move(tipo), entero, etiqueta](const Peticion& p) {
    if (!a) return entero(p);
    std::string_view todo = bytesDe(a->datos, a->largo);
    Respuesta r;
    r.poner("Content-Type", tipo);
    r.poner("Cache-Control", "no-cache");
    r.poner("Accept-Ranges", "bytes");
    r.poner("ETag", entreComillas(etiqueta));
    if ((p.metodo == "GET" || p.metodo == "HEAD") && coincideEtiqueta(p.cabecera("If-None-Match"), {etiqueta})) {
      r.estado = 304;
      return r;
    }
    // Un trozo de otra versión del archivo no se mezcla con esta: "If-Range" que no coincide pide el entero.
    std::string siRango = p.cabecera("If-Range");
    bool rangoVale = siRango.empty() || siRango == entreComillas(etiqueta);
    auto rango = rangoVale ? rangoPedido(p.cabecera("Range"), todo.size()) : std::nullopt;
    if (!rango) {
      r.fijo = todo;
      return r;
    }
    if (rango->first > rango->second) {
      r.estado = 416;
      r.poner("Content-Range", "bytes */" + std::to_string(todo.size()));
      return r;
    }
    r.estado = 206;
    r.poner("Content-Range", "bytes " + std::to_string(rango->first) + "-" + std::to_string(rango->second) + "/" +
                                 std::to_string(todo.size()));
    r.fijo = todo.substr(rango->first, rango->second - rango->first + 1);
    return r;
  };
}

void Rutas::agregar(std::string ruta, Manejador h, OpcionesRuta op) {
  // Registering the same path again replaces its handler and options.
  exactas_[std::move(ruta)] = Ruta{std::move(h), std::move(op)};
}

void Rutas::agregar(std::string ruta, Manejador h, bool bloquea) {
  OpcionesRuta op;
  op.bloquea = bloquea;
  agregar(std::move(ruta), std::move(h), std::move(op));
}

void Rutas::filtrar(Filtro f) { filtros_.push_back(std::move(f)); }

// Returns nullptr only when neither the path nor "/" is registered.
const Rutas::Ruta* Rutas::buscar(const std::string& ruta) const {
  auto it = exactas_.find(ruta);
  if (it == exactas_.end()) it = exactas_.find("/");
  return it == exactas_.end() ? nullptr : &it->second;
}

bool Rutas::bloquea(const Peticion& r) const {
  const Ruta* ruta = buscar(r.ruta);
  return ruta && ruta->op.bloquea;
}

// The first rejection wins, in this order: filters, method, missing route, the route's own guard.
// Later checks are skipped once one has rejected.
Previa Rutas::previa(const Peticion& r) const {
  Previa p;
  std::optional<Respuesta> rechazo;
  for (const auto& f : filtros_)
    if ((rechazo = f(r))) break;
  // CONNECT, TRACE y los métodos que nadie usa aquí no llegan a ningún manejador.
  static const char* const conocidos[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
  if (!rechazo && std::find(std::begin(conocidos), std::end(conocidos), r.metodo) == std::end(conocidos))
    rechazo = errorResp(405, "metodo");
  const Ruta* ruta = buscar(r.ruta);
  if (!rechazo && !ruta) rechazo = errorResp(404, "no_encontrado");
  // ruta cannot be null here, since a missing route has already set rechazo.
  if (!rechazo && ruta->op.guardia) rechazo = ruta->op.guardia(r);
  if (rechazo) {
    rematar(*rechazo);
    p.rechazo = std::move(rechazo);
  } else {
    p.maxCuerpo = ruta->op.maxCuerpo;
  }
  return p;
}

// Cabeceras que lleva toda respuesta, también un rechazo dado antes del cuerpo.
void Rutas::rematar(Respuesta& r) {
  r.poner("X-Content-Type-Options", "nosniff");
  // El editor de escenas enmarca el panel desde el mismo origen; nadie más.
  if (r.cabecera("Content-Type").rfind("text/html", 0) == 0) r.poner("X-Frame-Options", "SAMEORIGIN");
}

Respuesta Rutas::atender(const Peticion& r) const {
  Previa p = previa(r);
  Respuesta resp;
  if (p.rechazo) {
    resp = std::move(*p.rechazo);
  } else {
    // previa has already rejected a missing route, so this pointer is valid when the handler is
    // called.
    const Ruta* ruta = buscar(r.ruta);
    Peticion cortada;
    const Peticion* q = &r;
    if (p.maxCuerpo && r.cuerpo.size() > p.maxCuerpo) {  // sin servidor delante, el tope se aplica aquí
      // r is const, so the cut is made on a copy; requests within the limit reach the handler
      // uncopied.
      cortada = r;
      cortada.cuerpo.resize(p.maxCuerpo);
      q = &cortada;
    }
    resp = ruta->h(*q);
  }
  // A rejection has been through rematar once already; poner replaces values, so the second pass
  // changes nothing.
  rematar(resp);
  return resp;
}

Respuesta Rutas::atenderTrasPrevia(const Peticion& r) const {
  const Ruta* ruta = buscar(r.ruta);
  Respuesta resp = ruta ? ruta->h(r) : errorResp(404, "no_encontrado");
  rematar(resp);
  return resp;
}

}  // namespace zv
