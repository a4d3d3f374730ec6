#!/bin/sh
# run.sh without a display, with a stand-in for the programs (nothing is installed or built):
# the first start ends after the first-run wizard and comes back on the same display; a
# second run.sh meanwhile gets a display and password of its own and leaves the first one's
# alone; everything listens on 127.0.0.1 only; every process ends with its run.sh.
# Usage: display_test.sh path/to/run.sh
set -eu
RUN=$1
for tool in Xvnc vncpasswd xauth mcookie openbox xprop ss setsid pgrep; do
    command -v "$tool" > /dev/null || { echo "missing $tool (scripts/deps.sh test)"; exit 1; }
done
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

. "$(dirname "$0")/helpers.sh"
T=$(mktemp -d)
STARTED=""
# Waits up to 10 s for a run.sh to end and reaps it ($status: its exit code); false when it
# had to be killed or left a process of its group behind, which then ends too.
ended() {
    i=0
    while running "$1" && [ "$i" -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    clean=0
    if running "$1"; then
        clean=1
        kill -KILL "$1"
    fi
    status=0
    wait "$1" || status=$?
    STARTED=$(echo " $STARTED " | sed "s/ $1 / /")
    if pgrep -g "$1" > /dev/null; then
        clean=1
        kill -KILL "-$1" 2> /dev/null || :
    fi
    return "$clean"
}
# Ends a run.sh as a user would: its trap ends what it started.
stop() {
    kill -TERM "$1"
    ended "$1"
}
finish() {
    for pid in $STARTED; do stop "$pid" || :; done
    rm -rf "$T"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM PIPE


# The stand-in notes each start (name and environment) in the state folder the test gives it,
# ends with the wizard's exit code once when asked to, and otherwise waits for its end code
# on a pipe. A stop signal it notes with whether its display still answers, as a program
# closing its windows needs it to.
mkdir -p "$T/bin" "$T/data"
cat > "$T/bin/Pravik" << 'EOF'
#!/bin/sh
s=$FAKE_STATE
n=$(($(cat "$s/count" 2> /dev/null || echo 0) + 1))
echo "$n" > "$s/count"
printf 'NAME=%s\nDISPLAY=%s\nXAUTHORITY=%s\nXDG_RUNTIME_DIR=%s\nXDG_CONFIG_HOME=%s\n' "$(basename "$0")" \
    "${DISPLAY:-}" "${XAUTHORITY:-}" "${XDG_RUNTIME_DIR:-}" "${XDG_CONFIG_HOME:-}" > "$s/start$n"
if [ -e "$s/wizard" ]; then
    rm "$s/wizard"
    exit 3
fi
closing() {
    kill "$reader" 2> /dev/null || :
    if xprop -root > /dev/null 2>&1; then up=up; else up=down; fi
    echo "$1 $up" > "$s/closed$n"
    exit 0
}
trap 'closing HUP' HUP
trap 'closing TERM' TERM
cat "$s/end" > "$s/code$n" &
reader=$!
wait "$reader"
exit "$(cat "$s/code$n")"
EOF
chmod +x "$T/bin/Pravik"
ln -s Pravik "$T/bin/TavloConsole"

# start NAME [run.sh ARGUMENT...]: a run.sh leading a process group of its own (everything it
# starts is in there); its pid in $NAME.
start() {
    name=$1
    shift
    mkdir -p "$T/$name"
    [ -p "$T/$name/end" ] || mkfifo "$T/$name/end"
    FAKE_STATE="$T/$name" ORDOLIN_BIN="$T/bin" ORDOLIN_DATA="$T/data" setsid sh "$RUN" "$@" > "$T/out$name" 2>&1 &
    eval "$name=\$!"
    STARTED="$STARTED $!"
}
value() { sed -n "s/^$2=//p" "$T/$1/start$3"; }
display_up() { DISPLAY=$1 XAUTHORITY=$2 xprop -root > /dev/null 2>&1; }

# Every listening socket of a run.sh's processes is on 127.0.0.1; $owner: the VNC port's.
check_listening() {
    group=$1
    port=$2
    owner=""
    for pid in $(pgrep -g "$group"); do
        ss -Hltunp | grep "pid=$pid," > "$T/sockets" || :
        while read -r _ _ _ _ local _; do
            case $local in
                127.0.0.1:*) ;;
                *) fail "process $pid listens on $local" ;;
            esac
            [ "$local" != "127.0.0.1:$port" ] || owner=$pid
        done < "$T/sockets"
    done
    [ -n "$owner" ] || fail "nothing listens on 127.0.0.1:$port"
}

# The VNC password run.sh printed is the one its server reads (it reads its file at each
# connection).
check_password() {
    out=$1
    xvnc=$2
    password=$(sed -n 's/.*(VNC password: \([A-Za-z0-9]*\)).*/\1/p' "$T/$out")
    [ -n "$password" ] || fail "no password printed in $out"
    file=$(tr '\0' '\n' < "/proc/$xvnc/cmdline" | sed -n '/^-rfbauth$/{n;p;}')
    printf '%s\n' "$password" | vncpasswd -f > "$T/expected"
    cmp -s "$T/expected" "$file" || fail "display of $out refuses the password it printed"
}

# First run.sh: a new data folder, the wizard on the first start.
mkdir "$T/A"
touch "$T/A/wizard"
start A
wait_for '[ -f "$T/A/start2" ]'
d1=$(value A DISPLAY 1)
case $d1 in :[0-9]*) ;; *) fail "first start without a virtual display: '$d1'" ;; esac
[ "$(value A DISPLAY 2)" = "$d1" ] || fail "the program came back on another display"
kill -0 "$A" 2> /dev/null || fail "run.sh ended after the wizard"
xauthA=$(value A XAUTHORITY 2)
runtimeA=$(value A XDG_RUNTIME_DIR 2)
[ "$(stat -c %a "$runtimeA")" = 700 ] || fail "runtime folder $runtimeA is not private"
[ "$(value A XDG_CONFIG_HOME 2)" = "$T/data/config" ] || fail "settings outside the data folder"
[ -f "$T/data/config/Marvane Software/Ordolin.ini" ] || fail "no settings file"
display_up "$d1" "$xauthA" || fail "display $d1 refuses its own cookie"
! display_up "$d1" /dev/null || fail "display $d1 lets in a client without its cookie"
# A window manager on the display.
wait_for 'DISPLAY=$d1 XAUTHORITY=$xauthA xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"'
portA=$((5900 + ${d1#:}))
check_listening "$A" "$portA"
xvncA=$owner
check_password outA "$xvncA"

# Second run.sh on the same data folder while the first runs, for the console.
start B --program TavloConsole
wait_for '[ -f "$T/B/start1" ]'
[ "$(value B NAME 1)" = TavloConsole ] || fail "--program did not start TavloConsole"
[ "$(value B XDG_CONFIG_HOME 1)" = "$T/data/config" ] || fail "the console has other settings"
d2=$(value B DISPLAY 1)
[ -n "$d2" ] && [ "$d2" != "$d1" ] || fail "second run.sh on display '$d2' (first: $d1)"
runtimeB=$(value B XDG_RUNTIME_DIR 1)
check_listening "$B" $((5900 + ${d2#:}))
xvncB=$owner
check_password outB "$xvncB"
check_password outA "$xvncA"

# Ending the second run.sh by a signal ends its program and display, not the first ones: the
# program is given that signal and closes while its display is still up.
kill -HUP "$B"
ended "$B" || fail "processes of the second run.sh left behind"
[ "$status" = 129 ] || fail "run.sh ended with $status after SIGHUP"
[ "$(cat "$T/B/closed1" 2> /dev/null)" = "HUP up" ] || fail "the program's close: '$(cat "$T/B/closed1" 2> /dev/null)'"
[ ! -e "$runtimeB" ] || fail "runtime folder $runtimeB left behind"
[ ! -e "/tmp/.X11-unix/X${d2#:}" ] || fail "display $d2 left behind"
display_up "$d1" "$xauthA" || fail "display $d1 ended with the second run.sh"
check_password outA "$xvncA"

# The program's own end ends the first run.sh with its exit code, and no restart.
timeout 10 sh -c 'echo 5 > "$1"' _ "$T/A/end" || fail "the program of the first run.sh is gone"
ended "$A" || fail "processes of the first run.sh left behind"
[ "$status" = 5 ] || fail "run.sh ended with $status, the program with 5"
[ ! -f "$T/A/start3" ] || fail "the program was started again after a normal end"
[ ! -e "$runtimeA" ] || fail "runtime folder $runtimeA left behind"
[ ! -e "/tmp/.X11-unix/X${d1#:}" ] || fail "display $d1 left behind"
! ss -Hltn "sport = :$portA" | grep -q . || fail "port $portA still open"
echo "ok: displays $d1 and $d2"
