#!/usr/bin/env bash
# Cifras del servidor en Linux: arranque hasta escuchar, GET /api/panel con wrk y memoria residente.
# Uso: bench/servidor.sh [segundos de carga]   (compila antes: cmake --build build)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bin="$raiz/build/zunel-vizi"
dur=${1:-10}
command -v wrk >/dev/null || { echo "falta wrk (apt-get install wrk)"; exit 1; }
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 28765)
echo "{\"puerto\":$puerto}" > "$dir/config.json"

escucha() { (exec 3<>/dev/tcp/127.0.0.1/$puerto) 2>/dev/null; }
rss() { awk '/VmRSS/{print $2" KiB"}' /proc/$1/status; }
# Tics de CPU (usuario y sistema) que lleva gastados el proceso, con todos sus hilos.
cpu() { awk '{print $14 + $15}' /proc/$1/stat; }

# Arranque: del exec a la primera conexión aceptada, 20 veces.
tiempos=()
for i in $(seq 1 20); do
  inicio=$(date +%s%N)
  (cd "$dir" && exec "$bin" </dev/null >/dev/null) & pid=$!
  until escucha; do sleep 0.001; done
  fin=$(date +%s%N)
  tiempos+=($(( (fin - inicio) / 1000 )))
  kill $pid; wait $pid 2>/dev/null || true
done
printf '%s\n' "${tiempos[@]}" | sort -n | awk '{a[NR]=$1} END {printf "arranque hasta escuchar: mediana %.1f ms, mínimo %.1f ms, máximo %.1f ms (20 arranques)\n", a[int((NR+1)/2)]/1000, a[1]/1000, a[NR]/1000}'

(cd "$dir" && exec "$bin" </dev/null >/dev/null) & pid=$!
until escucha; do sleep 0.01; done
curl -s -o /dev/null "http://127.0.0.1:$puerto/api/panel"
echo "memoria en reposo: $(rss $pid)"
for c in 1 50; do
  echo "--- wrk GET /api/panel, $c conexiones, ${dur}s"
  antes=$(cpu $pid)
  wrk -t$(( c < 2 ? 1 : 2 )) -c$c -d${dur}s --latency "http://127.0.0.1:$puerto/api/panel" >"$dir/wrk" &
  w=$!
  sleep $(( dur / 2 ))
  echo "memoria bajo carga ($c conexiones): $(rss $pid)"
  wait $w
  cat "$dir/wrk"
  # Lo que cuesta cada petición al PC, se reparta en los hilos que se reparta: más hilos no la abaratan.
  tics=$(( $(cpu $pid) - antes ))
  peticiones=$(grep -oE '^ +[0-9]+ requests' "$dir/wrk" | grep -oE '[0-9]+')
  echo "peticiones por segundo de CPU del servidor: $(( peticiones * $(getconf CLK_TCK) / (tics > 0 ? tics : 1) ))"
done
sleep 1
echo "memoria tras la carga: $(rss $pid)"
