#!/bin/sh
# Installs the Debian packages that are missing, builds the release preset and starts Pravik
# on the embedded database in a data folder of its own (run-data/ here, or $ORDOLIN_DATA).
# Without a display it starts a virtual display that only this machine can reach.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh run
cmake --preset release
cmake --build --preset release --target Pravik Raporix

DATA=${ORDOLIN_DATA:-$PWD/run-data}
mkdir -p "$DATA/config/Marvane Software" "$DATA/Documents"
chmod 700 "$DATA"
export XDG_CONFIG_HOME="$DATA/config"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$DATA/Documents" > "$DATA/config/user-dirs.dirs"
INI="$DATA/config/Marvane Software/Ordolin.ini"
if [ ! -f "$INI" ]; then
    (umask 077; printf '[Ordolin]\nVovuv%%20Edozaz\\ORDOLIN%%20Database=%s\nTavlo\\ORDOLIN%%20Database=%s\n' \
        "$DATA/ORDOLIN.MDB" "$DATA/ORDOLIN.MDB" > "$INI")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # A VNC display bound to the loopback address only, with a password of its own.
    n=7
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    PASSFILE="$DATA/vnc.passwd"
    PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-8)
    printf '%s\n' "$PASSWORD" | vncpasswd -f > "$PASSFILE"
    chmod 600 "$PASSFILE"
    Xvnc ":$n" -localhost -SecurityTypes VncAuth -rfbauth "$PASSFILE" -geometry 1366x768 -depth 24 \
        > "$DATA/xvnc.log" 2>&1 &
    XVNC=$!
    trap 'kill $XVNC 2>/dev/null' EXIT INT TERM
    sleep 1
    export DISPLAY=":$n"
    port=$((5900 + n))
    echo "Virtual display :$n on 127.0.0.1:$port (VNC password: $PASSWORD)."
    echo "From your own machine: ssh -L $port:127.0.0.1:$port $(id -un)@$(hostname -f 2>/dev/null || hostname)"
    echo "then point a VNC viewer at localhost:$port."
fi

build/release/bin/Pravik "$@"
