#include "app/vivo.h"

#include "auth/auth.h"
#include "config/endpoints.h"
#include "pc/api.h"
#include "weather/clima.h"

namespace zv {

EnVivo::EnVivo(FuentesVivo f) : f_(std::move(f)) {
  hilo_ = std::thread([this] {
    try {
      correr();
    } catch (...) {
      // Sin tic el flujo sigue con los ajustes y el volumen; el panel vuelve a sondear el estado.
    }
  });
}

EnVivo::~EnVivo() {
  {
    std::lock_guard lock(mu_);
    parar_ = true;
  }
  cv_.notify_all();
  if (hilo_.joinable()) hilo_.join();
}

std::string EnVivo::estadoDelTic() {
  std::unique_lock lock(mu_);
  auto ahora = std::chrono::steady_clock::now();
  if (estado_.empty() || ahora - leido_ >= kTic) {
    estado_ = f_.estado();
    leido_ = ahora;
  }
  return estado_;
}

Respuesta EnVivo::atender(const Peticion& p) {
  Respuesta r;
  r.poner("Content-Type", "text/event-stream; charset=utf-8");
  r.poner("Cache-Control", "no-store");
  std::function<bool()> vigente;
  if (f_.permitido) {
    // Un PIN nuevo o una tableta desconectada dejan de oír al siguiente tic, como dejarían de sondear.
    Peticion quien = p;
    quien.cuerpo.clear();
    vigente = [permitido = f_.permitido, quien = std::move(quien)] { return permitido(quien); };
  }
  r.flujo = [this, vigente = std::move(vigente)](std::shared_ptr<Oyente> o) {
    difusor_.alta(std::move(o), {{"panel", f_.panel()}, {"estado", estadoDelTic()}}, vigente);
    cv_.notify_all();  // el tic despierta si dormía sin oyentes
  };
  return r;
}

void EnVivo::correr() {
  for (;;) {
    bool hay = difusor_.oyentes() > 0;
    std::unique_lock lock(mu_);
    if (parar_) return;
    auto siguiente = leido_ + kTic;
    // Sin oyentes no se lee nada; un alta despierta al tic, y si el aviso se
    // cruzó con esta comprobación, a más tardar al segundo.
    if (!hay) {
      cv_.wait_for(lock, std::chrono::seconds(1));
      continue;
    }
    if (std::chrono::steady_clock::now() < siguiente) {
      cv_.wait_until(lock, siguiente);
      continue;
    }
    estado_ = f_.estado();
    leido_ = std::chrono::steady_clock::now();
    std::string e = estado_;
    lock.unlock();
    difusor_.revisar();
    difusor_.publicar("estado", e);
    difusor_.latir(kLatido);
  }
}

std::shared_ptr<EnVivo> arrancarEnVivo() {
  auto v = std::make_shared<EnVivo>(
      FuentesVivo{[] { return std::string(panel({}).bytes()); }, [] { return estado({}).cuerpo; }, autorizado});
  // Los avisos pueden llegar desde hilos que viven más que el programa en marcha.
  std::weak_ptr<EnVivo> w = v;
  alInstalarConfig([w] {
    if (auto e = w.lock()) e->publicar("panel", std::string(panel({}).bytes()));
  });
  alGuardarClima([w](const Json& c) {
    std::string t;
    if (auto e = w.lock(); e && escribirJson(c, t)) e->publicar("clima", t);
  });
  cacheVolumen().alCambiar([w](const LecturaVolumen& l) {
    std::string t;
    if (auto e = w.lock(); e && escribirJson(mapa({{"silencio", l.silencio}, {"volumen", l.nivel}}), t))
      e->publicar("volumen", t);
  });
  v->vigia_ = std::make_unique<VigiaVolumen>([e = v.get()] { return e->oyentes() > 0; });
  return v;
}

}  // namespace zv
