#!/bin/sh
# run.sh restarting the point of sale, with a stand-in for it (nothing is installed or built):
# an end with the restart code starts it again with the same words as run.sh's own child, and
# ending run.sh ends the new one too.
# Usage: restart_test.sh path/to/run.sh
set -eu
RUN=$1
. "$(dirname "$0")/helpers.sh"
T=$(mktemp -d)
RUNSH=""
finish() {
    [ -z "$RUNSH" ] || kill -KILL "-$RUNSH" 2> /dev/null || :
    rm -rf "$T"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM PIPE

# Each start notes "pid parent words" and the first ends with the restart code, as
# "Yeniden Başlat" of the handheld server does under run.sh; the next ones wait to be ended.
mkdir -p "$T/bin" "$T/state"
cat > "$T/bin/Tavlo" << 'EOF2'
#!/bin/sh
s=$FAKE_STATE
n=$(($(cat "$s/count" 2> /dev/null || echo 0) + 1))
echo "$n" > "$s/count"
echo "$$ $PPID $*" > "$s/start$n"
[ "$n" -gt 1 ] || exit 4
exec sleep 600
EOF2
chmod +x "$T/bin/Tavlo"

# A display is given, so run.sh starts none of its own.
FAKE_STATE="$T/state" ORDOLIN_BIN="$T/bin" ORDOLIN_DATA="$T/data" DISPLAY=:0 setsid sh "$RUN" Tavlo HS > "$T/out" 2>&1 &
RUNSH=$!
wait_for '[ -f "$T/state/start2" ]'
read -r first parent1 words1 < "$T/state/start1"
read -r second parent2 words2 < "$T/state/start2"
[ "$parent1" = "$RUNSH" ] || fail "the first start is not run.sh's child"
[ "$parent2" = "$RUNSH" ] || fail "the restarted program ($second) is a child of $parent2, not of run.sh ($RUNSH)"
[ "$words1" = HS ] && [ "$words2" = HS ] || fail "started with '$words1', then '$words2'"
running "$RUNSH" || fail "run.sh ended after the restart"
wait_for 'running "$second"'

kill -TERM "$RUNSH"
status=0
wait "$RUNSH" || status=$?
[ "$status" = 143 ] || fail "run.sh ended with $status"
wait_for '! running "$second"'
pgrep -g "$RUNSH" > /dev/null && fail "a process of run.sh's group outlived it"
RUNSH=""
echo "ok"
