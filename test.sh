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
cmake --build --preset debug
# One test process a core: on a virtual machine, where every switch between processes is dear,
# more at once took longer (8 cores: 9 min 28 s at 12 wide, 7 min 51 s at 8, 7 min 46 s at 6)
# and used half as much processor time again. The tests that start other programs declare how
# many they keep busy (PROCESSORS), so that a small machine is not overcommitted by them.
ORDOLIN_TEST_POSTGRES=required pg_virtualenv -t ctest --preset debug -j "$(nproc)"
