#!/usr/bin/env bash
# GET /api/panel de este programa junto a un servidor Go net/http que hace lo mismo y a nginx
# sirviendo los mismos bytes, en una sola corrida: las proporciones son lo que cuenta.
# Uso: bench/comparar.sh [segundos] [conexiones]   (compila antes: cmake --build build)
# Necesita wrk, golang-go y nginx-light de Debian, y la herramienta compartida ../shared/bench/comparar.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
comparar="$raiz/../shared/bench/comparar"
[ -x "$comparar" ] || { echo "falta $comparar"; exit 1; }
exec "$comparar" "$raiz/build/zunel-vizi" "$@"
