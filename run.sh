#!/bin/sh
# Installs the Debian packages that are missing, builds the release preset and starts Pravik
# on the embedded database in a data folder of its own (run-data/ here, or $ORDOLIN_DATA).
#   ./run.sh [--program NAME] [ARGUMENT...]
#   ./run.sh Tavlo [DO] [DI] [HS]
# --program starts another program of the build (TavloConsole, Relayon, Raporix, Tabloman) on the same
# data folder and settings; the arguments go to the program. A first argument "Tavlo" starts
# the point of sale the same way, with its run-mode words. ORDOLIN_BIN names a folder of
# programs built already: then nothing is installed or built.
# Without a display it starts a virtual display of its own that only this machine can reach,
# with a window manager, for as long as it runs.
set -eu
cd "$(dirname "$0")"

PROGRAM=Pravik
if [ "${1:-}" = "--program" ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [--program NAME] [ARGUMENT...]" >&2; exit 2; }
    PROGRAM=$2
    shift 2
elif [ "${1:-}" = "Tavlo" ]; then
    PROGRAM=Tavlo
    shift
fi
if [ -n "${ORDOLIN_BIN:-}" ]; then
    BIN=$ORDOLIN_BIN
else
    scripts/deps.sh run
    # The benchmarks need packages of their own (scripts/deps.sh bench); running needs none of them.
    cmake --preset release -DORDOLIN_BUILD_BENCH=OFF
    cmake --build --preset release --target Pravik Raporix Tavlo Tabloman PRVUpdater
    BIN=$PWD/build/release/bin
fi
if [ ! -x "$BIN/$PROGRAM" ]; then
    echo "$0: there is no program $PROGRAM in $BIN" >&2
    exit 2
fi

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

# Everything started here ends with this script, whatever ends it. The program is given the
# signal that ended the script and closes as by its own close (its database closed in order);
# the script waits for it, and only then ends the display the program's windows need.
CHILD="" WM="" XVNC="" RUNTIME="" SIGNAL=TERM
cleanup() {
    trap '' HUP INT TERM
    if [ -n "$CHILD" ]; then
        kill -s "$SIGNAL" "$CHILD" 2>/dev/null || :
        wait "$CHILD" 2>/dev/null || :
    fi
    for pid in $WM $XVNC; do kill "$pid" 2>/dev/null || :; done
    wait 2>/dev/null || :
    if [ -n "$RUNTIME" ]; then rm -rf "$RUNTIME"; fi
}
trap cleanup EXIT
trap 'SIGNAL=HUP; exit 129' HUP
trap 'SIGNAL=INT; exit 130' INT
trap 'SIGNAL=TERM; exit 143' TERM

HEADLESS=""
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then HEADLESS=1; fi
if [ -n "$HEADLESS" ] || [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/ordolin-run.XXXXXX")
    export XDG_RUNTIME_DIR="$RUNTIME"
fi

if [ -n "$HEADLESS" ]; then
    # A VNC display on 127.0.0.1 only. Its VNC password and X cookie are its own, in the
    # private runtime folder: another run.sh starts another display and leaves this one be.
    PASSFILE="$RUNTIME/vnc.passwd"
    PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-8)
    export XAUTHORITY="$RUNTIME/Xauthority"
    (umask 077; printf '%s\n' "$PASSWORD" | vncpasswd -f > "$PASSFILE"; : > "$XAUTHORITY")
    mkfifo "$RUNTIME/ready"
    n=7
    while :; do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
            LOG="$DATA/display$n.log"
            # Xvnc writes the display number to fd 3 once it accepts clients; it ends
            # without a word when another server took the number first.
            Xvnc ":$n" -displayfd 3 -interface 127.0.0.1 -nolisten tcp -auth "$XAUTHORITY" \
                -SecurityTypes VncAuth -rfbauth "$PASSFILE" -geometry 1366x768 -depth 24 \
                3> "$RUNTIME/ready" > "$LOG" 2>&1 &
            XVNC=$!
            if read -r _ < "$RUNTIME/ready"; then break; fi
            wait "$XVNC" || :
            XVNC=""
        fi
        n=$((n + 1))
        if [ "$n" -gt 99 ]; then
            echo "$0: could not start a virtual display (see $DATA/display*.log)" >&2
            exit 1
        fi
    done
    export DISPLAY=":$n"
    # Title bars, moving, resizing and closing of the windows.
    openbox --sm-disable >> "$LOG" 2>&1 &
    WM=$!
    port=$((5900 + n))
    echo "Virtual display :$n on 127.0.0.1:$port (VNC password: $PASSWORD); it stays up until this script ends."
    echo "From your own machine: ssh -L $port:127.0.0.1:$port $(id -un)@$(hostname -f 2>/dev/null || hostname)"
    echo "then point a VNC viewer at localhost:$port."
fi

# The main program leaves a restart after a settings change to this script (exit code 4).
export ORDOLIN_STARTER_RESTARTS=1
# Started in the background, so that a signal reaches the traps at once.
while :; do
    "$BIN/$PROGRAM" "$@" &
    CHILD=$!
    status=0
    wait "$CHILD" || status=$?
    CHILD=""
    # 3: the main program ended after its first-run wizard set up the database
    # (ModulePRVMain::kExitAfterFirstRun); it starts again for the login, on the same display.
    # 4: the settings asked for a restart (ModulePRVMain::kExitForRestart); it starts again
    # with "RESTART", as the program itself would. The point of sale's handheld server asks
    # the same with "Yeniden Başlat" (ModuleTavloMain::kExitForRestart): it starts again with
    # its run-mode words.
    case $status in
        3) echo "The database is set up: $PROGRAM starts again for the login." ;;
        4)
            echo "$PROGRAM starts again as it was asked."
            [ "$PROGRAM" = Tavlo ] || set -- RESTART
            ;;
        *) break ;;
    esac
done
exit "$status"
