# Funciones de los guiones: instalar con apt solo lo que falte.
instalar_apt() {
  local faltan=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
  done
  [ ${#faltan[@]} -eq 0 ] && return 0
  echo "Instalando: ${faltan[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${faltan[@]}" >/dev/null
}

# node-qrcode-generator: su qrcode.js va dentro de la página de configuración (también en la compilación para Windows).
PAQUETES_COMPILAR=(cmake make g++ libboost-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev ca-certificates node-qrcode-generator)
