# Shell helpers of run.sh's tests (sourced): $T is the test's folder, its out* files what the
# run.sh scripts printed.

# Ends the test with a message and what the run.sh scripts printed.
fail() {
    echo "FAIL: $*"
    for f in "$T"/out*; do echo "--- $f"; cat "$f"; done
    exit 1
}

# Whether a process runs (not ended, not a zombie).
running() {
    state=""
    read -r _ _ state _ 2> /dev/null < "/proc/$1/stat" || return 1
    [ "$state" != Z ]
}

# Waits up to 20 s for a shell condition.
wait_for() {
    i=0
    while ! eval "$1"; do
        i=$((i + 1))
        [ "$i" -le 200 ] || fail "timed out waiting for: $1"
        sleep 0.1
    done
}
