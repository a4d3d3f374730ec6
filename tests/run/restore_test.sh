#!/bin/sh
# A backup restored under two running handheld servers ("Tavlo HS", each under run.sh on a data
# folder of its own, both on one database file). Both ended through run.sh: each closes in
# order, the last to leave the old file empties its log into it, and nothing of that log is left
# beside the restored file. Started again, the restored file holds what was restored and what
# is written afterwards, and nothing written to the old file after the backup.
# Usage: restore_test.sh path/to/run.sh path/to/Tavlo path/to/Pravik
set -eu
RUN=$1
. "$(dirname "$0")/helpers.sh"
T=$(mktemp -d)
RUNS=""
finish() {
    for r in $RUNS; do kill -KILL "-$r" 2> /dev/null || :; done
    rm -rf "$T"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM PIPE

# The programs as run.sh finds them; the order services start of the main program makes the
# database (no login, no wizard).
mkdir -p "$T/bin"
ln -s "$2" "$T/bin/Tavlo"
ln -s "$3" "$T/bin/Relayon"
DB=$T/ORDOLIN.MDB
export ORDOLIN_BIN="$T/bin" QT_QPA_PLATFORM=offscreen DISPLAY=:0

# sql STATEMENT...: runs them on the database file, printing what a SELECT gives.
sql() {
    python3 - "$DB" "$@" << 'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
for statement in sys.argv[2:]:
    for row in db.execute(statement):
        print(*row)
db.close()
PY
}

# folder NAME PORT: a data folder whose settings name the one database.
folder() {
    mkdir -p "$T/$1/config/Marvane Software"
    printf '[Ordolin]\nVovuv%%20Edozaz\\ORDOLIN%%20Database=%s\nTavlo\\ORDOLIN%%20Database=%s\nTavlo\\HttpPort=%s\n' \
        "$DB" "$DB" "$2" > "$T/$1/config/Marvane Software/Ordolin.ini"
}

# start NAME PROGRAM WORDS... ; its run.sh's process is noted in $T/NAME.pid
start() {
    name=$1
    shift
    ORDOLIN_DATA="$T/$name" setsid sh "$RUN" --program "$@" > "$T/out-$name" 2>&1 &
    echo $! > "$T/$name.pid"
    RUNS="$RUNS $!"
}

# stop NAME: ends its run.sh as Ctrl+C or a shutdown does, and waits for it.
stop() {
    pid=$(cat "$T/$1.pid")
    kill -TERM "$pid"
    wait_for '! running "$pid"'
}

# A port of 127.0.0.1 that nobody listened on a moment ago.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

served() {
    grep -q "PROGRAM STARTED" "$T/$1/Documents/Ordolin/Logs/TAVLO.LOG" 2> /dev/null
}

folder setup 0
start setup Relayon
wait_for 'grep -q "PROGRAM STARTED" "$T/setup/Documents/Ordolin/Logs/RELAYON.LOG" 2> /dev/null'
stop setup
[ ! -e "$DB-wal" ] || fail "the main program left its log"
sql "CREATE TABLE ST_ORDERS (ST_Table INTEGER NOT NULL PRIMARY KEY)" "INSERT INTO ST_ORDERS VALUES (1), (2)"

folder one "$(free_port)"
folder two "$(free_port)"
start one Tavlo HS
start two Tavlo HS
wait_for 'served one && served two'

# The backup as the engine copies a file in use, then two orders after it, kept in the log.
python3 - "$DB" "$T/backup.MDB" << 'PY'
import sqlite3, sys
source = sqlite3.connect(sys.argv[1])
target = sqlite3.connect(sys.argv[2])
source.backup(target)
target.close()
source.close()
PY
sql "INSERT INTO ST_ORDERS VALUES (3)" "INSERT INTO ST_ORDERS VALUES (4)"
[ -s "$DB-wal" ] || fail "the orders after the backup are not in the log"
mv "$T/backup.MDB" "$DB"

stop one
stop two
for side in "$DB-wal" "$DB-shm"; do
    [ ! -e "$side" ] || fail "left beside the restored file: $side"
done

start one Tavlo HS
wait_for 'served one'
sql "INSERT INTO ST_ORDERS VALUES (5)"
stop one
got=$(sql "PRAGMA integrity_check" "SELECT group_concat(ST_Table) FROM (SELECT ST_Table FROM ST_ORDERS ORDER BY 1)")
[ "$got" = "ok
1,2,5" ] || fail "the restored file holds: $got"
echo "ok"
