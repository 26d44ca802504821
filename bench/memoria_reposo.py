#!/usr/bin/env python3
# Memoria privada en reposo (Private_Dirty) de este programa y del servidor Go de referencia, medida como lo hace
# ../shared/bench/comparar (arrancar, un GET /api/panel, medio segundo) dos veces: con los binarios recién copiados
# y tras un sync. Recién escrito, cada página del binario que el proceso toca cuenta como sucia hasta que el sistema
# la lleva al disco; tras el sync queda solo lo que el proceso ensucia de verdad.
# Uso: bench/memoria_reposo.py [binario]   (por defecto build/zunel-vizi; necesita golang-go y curl)
import json, os, shutil, socket, subprocess, sys, tempfile, time

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binario = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(raiz, "build", "zunel-vizi"))
goref = os.path.join(raiz, "..", "shared", "bench", "goref")


def puerto_libre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def privada_mb(pid):
    for linea in open(f"/proc/{pid}/smaps_rollup"):
        if linea.startswith("Private_Dirty:"):
            return int(linea.split()[1]) / 1024
    return 0.0


def por_zonas(pid):
    """Las zonas que más ensucia el proceso: así se ve qué es biblioteca, montón o binario."""
    zonas, nombre = {}, ""
    for linea in open(f"/proc/{pid}/smaps"):
        partes = linea.split()
        if "-" in partes[0] and len(partes) >= 5 and not partes[0].endswith(":"):
            nombre = os.path.basename(partes[5]) if len(partes) > 5 else "(anónima)"
        elif partes[0] == "Private_Dirty:":
            zonas[nombre] = zonas.get(nombre, 0) + int(partes[1])
    return sorted(zonas.items(), key=lambda z: -z[1])[:6]


def medir(orden, puerto, carpeta):
    p = subprocess.Popen(orden, cwd=carpeta, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        limite = time.time() + 10
        while time.time() < limite:
            try:
                socket.create_connection(("127.0.0.1", puerto), 0.2).close()
                break
            except OSError:
                time.sleep(0.005)
        subprocess.run(["curl", "-s", "-o", "/dev/null", f"http://127.0.0.1:{puerto}/api/panel"])
        time.sleep(0.5)
        return privada_mb(p.pid), por_zonas(p.pid)
    finally:
        p.kill()
        p.wait()


def main():
    d = tempfile.mkdtemp(prefix="memoria-")
    try:
        r = subprocess.run(["go", "build", "-o", f"{d}/goref", "."], cwd=goref, capture_output=True,
                           env=dict(os.environ, GOFLAGS="-mod=mod", GOCACHE=f"{d}/gocache", GOPATH=f"{d}/gopath"))
        if r.returncode:
            sys.exit("no se pudo compilar el servidor Go: " + r.stderr.decode())
        for vuelta in ("recién copiados", "tras sync"):
            if vuelta == "recién copiados":
                shutil.copy2(binario, f"{d}/zunel-vizi")
                shutil.copy2(f"{d}/goref", f"{d}/goref-copia")
            else:
                os.sync()
                time.sleep(1)
            p1, p2 = puerto_libre(), puerto_libre()
            open(f"{d}/config.json", "w").write(json.dumps({"puerto": p1}))
            a, zonas = medir([f"{d}/zunel-vizi"], p1, d)
            g, _ = medir([f"{d}/goref-copia", f"{d}/config.json", str(p2)], p2, d)
            print(f"{vuelta:16} programa {a:4.1f} MB   go {g:4.1f} MB   proporción {a / g:.2f}")
            print("                 " + ", ".join(f"{n} {kb} kB" for n, kb in zonas))
    finally:
        shutil.rmtree(d, ignore_errors=True)


main()
