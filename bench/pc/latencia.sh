#!/usr/bin/env bash
# Latencia de "/api/estado" y de "/api/accion" con un nivel de volumen, en Linux, por bucle local.
# El ayudante de volumen es un programa que no hace nada: se mide el servidor y el arranque
# del proceso, no el sistema de sonido. Uso: bench/pc/latencia.sh [segundos] [conexiones]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
bin=${ZUNEL_VIZI_BIN:-$raiz/build/zunel-vizi}
segundos=${1:-10}
conexiones=${2:-4}
command -v wrk >/dev/null || { echo "falta wrk (apt-get install wrk)"; exit 1; }
[ -x "$bin" ] || { echo "falta $bin: compílalo con cmake --build build -j2"; exit 1; }

dir=$(mktemp -d)
pid=
terminar() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap terminar EXIT
mkdir "$dir/bin"
ln -s "$(type -P true)" "$dir/bin/wpctl"
puerto=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
printf '{"puerto": %d}' "$puerto" > "$dir/config.json"
(cd "$dir" && PATH="$dir/bin" exec "$bin" >/dev/null 2>&1 </dev/null) &
pid=$!
for _ in $(seq 1 200); do
  curl -s -o /dev/null "http://127.0.0.1:$puerto/api/panel" && break
  sleep 0.05
done

cat > "$dir/volumen.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"accion":"volumen","nivel":40}'
wrk.headers["Content-Type"] = "application/json"
LUA

echo "Comprobación: $(curl -s -X POST -d '{"accion":"volumen","nivel":40}' "http://127.0.0.1:$puerto/api/accion")"
for caso in "GET /api/estado" "POST /api/accion (volumen 40)"; do
  echo
  echo "== $caso, $conexiones conexiones, ${segundos}s"
  if [[ $caso == GET* ]]; then
    wrk -t1 -c"$conexiones" -d"${segundos}s" --latency "http://127.0.0.1:$puerto/api/estado"
  else
    wrk -t1 -c"$conexiones" -d"${segundos}s" --latency -s "$dir/volumen.lua" "http://127.0.0.1:$puerto/api/accion"
  fi | grep -E "Latency|50%|90%|99%|Requests/sec|Non-2xx"
done
echo
echo "== Una sola conexión, una petición tras otra (${segundos}s cada una)"
wrk -t1 -c1 -d"${segundos}s" --latency "http://127.0.0.1:$puerto/api/estado" | grep -E "^ +50%|^ +99%|Requests/sec" | sed 's/^/estado  /'
wrk -t1 -c1 -d"${segundos}s" --latency -s "$dir/volumen.lua" "http://127.0.0.1:$puerto/api/accion" | grep -E "^ +50%|^ +99%|Requests/sec" | sed 's/^/volumen /'
echo
echo "Procesos zombi del servidor: $(ps -o stat= --ppid "$pid" | grep -c Z || true)"
