#!/bin/sh
# Installs the Debian packages that are missing, builds the debug preset (clang, AddressSanitizer
# and UBSan) with every benchmark program (compiled, not run) and runs every test; the database
# tests run on SQLite and on a throwaway PostgreSQL cluster that pg_virtualenv starts for the run
# and removes afterwards.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh test
# The folder map of CONTRIBUTING.md: an include that breaks it fails here, named.
python3 scripts/check-includes.py
# ccache: a clone in another folder reuses what an earlier build of the same sources compiled,
# precompiled headers included. Its depend mode reads the compiler's own list of headers instead
# of preprocessing every unit a second time, which cost a cold cache a third more processor time.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
cmake --preset debug
cmake --build --preset debug --target programs_and_tests
# The benchmark programs compile while the tests run, at the lowest priority: the tests leave
# processors idle while they wait on each other's processes and the database server, and the
# compiles take that time instead of adding theirs before the tests. A benchmark that no longer
# compiles still fails the command.
bench_log=build/debug/benchmarks-build.log
nice -n 19 cmake --build --preset debug --target benchmarks >"$bench_log" 2>&1 &
bench_build=$!
# One test process a core: the groups hold CTest "cores", as many as the processes they keep
# busy (those that start other programs say how many). Four more processes were faster (2 cores:
# 8 min 13 s against 11 min 49 s) but let a started program's connection time out on 2 cores, so
# the only ones let beside them are the few groups marked as waiting (on a deadline they test, a
# peer that does not answer), which hold one of four "waits" instead of a core.
cores=$(nproc)
waits=4
resources="$PWD/build/debug/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}], "waits": [{"id": "0", "slots": %d}]}]}\n' \
    "$cores" "$waits" >"$resources"
tests=0
ORDOLIN_TEST_CORES=$cores ORDOLIN_TEST_POSTGRES=required pg_virtualenv -t \
    ctest --preset debug -j "$((cores + waits))" --resource-spec-file "$resources" || tests=$?
benchmarks=0
wait "$bench_build" || benchmarks=$?
if [ "$benchmarks" -ne 0 ]; then
    tail -n 60 "$bench_log"
    echo "The benchmark programs do not compile (whole log: $bench_log)." >&2
fi
[ "$tests" -eq 0 ] && [ "$benchmarks" -eq 0 ]
