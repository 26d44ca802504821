#!/usr/bin/env bash
# Lo que tarda una segunda copia en ver que ya hay una, abrir su configuración y salir. Con "wine" mide
# zunel-vizi.exe bajo Wine (un prefijo de usar y tirar). Uso: bench/pc/segunda_copia.sh [linux|wine] [veces]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
modo=${1:-linux}
veces=${2:-20}
command -v hyperfine >/dev/null || { echo "falta hyperfine (apt-get install hyperfine)"; exit 1; }

dir=$(mktemp -d)
pid=
terminar() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ "$modo" = wine ] && WINEPREFIX="$dir/prefijo" wineserver -k 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap terminar EXIT
# El navegador de mentira no abre nada: se mide el programa.
mkdir "$dir/bin" "$dir/primera" "$dir/segunda"
printf '#!/bin/sh\nexit 0\n' > "$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
puerto=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
for d in primera segunda; do printf '{"puerto": %d}' "$puerto" > "$dir/$d/config.json"; done

if [ "$modo" = wine ]; then
  exe=$raiz/build-win/zunel-vizi.exe
  [ -f "$exe" ] || { echo "falta $exe: compílalo con cmake --build build-win -j2"; exit 1; }
  export WINEPREFIX="$dir/prefijo" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" PATH="$dir/bin:$PATH"
  wineboot -i >/dev/null 2>&1
  for d in primera segunda; do cp "$exe" "$dir/$d/"; done
  (cd "$dir/primera" && exec wine ./zunel-vizi.exe --segundo-plano >/dev/null 2>&1 </dev/null) &
  orden="wine $dir/segunda/zunel-vizi.exe"
else
  bin=$raiz/build/zunel-vizi
  [ -x "$bin" ] || { echo "falta $bin: compílalo con cmake --build build -j2"; exit 1; }
  export PATH="$dir/bin:$PATH"
  # En segundo plano los ajustes son los de junto al programa: cada copia, en su carpeta.
  for d in primera segunda; do cp "$bin" "$dir/$d/"; done
  (cd "$dir/primera" && exec ./zunel-vizi --segundo-plano >/dev/null 2>&1 </dev/null) &
  orden="$dir/segunda/zunel-vizi"
fi
pid=$!
for _ in $(seq 1 600); do
  curl -s -o /dev/null "http://127.0.0.1:$puerto/api/quien" && break
  sleep 0.1
done
cd "$dir/segunda"
hyperfine -N --warmup 2 --runs "$veces" "$orden"
