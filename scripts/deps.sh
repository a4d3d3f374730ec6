#!/bin/sh
# Installs the Debian packages that a purpose needs, only those that are missing.
# Usage: scripts/deps.sh build|test|run
set -eu

BUILD="cmake ninja-build g++ mold pkg-config ccache qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
 qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
 libgl-dev zlib1g-dev libcurl4-openssl-dev libxlsxwriter-dev libzip-dev libfreexl-dev libcsv-dev libsqlite3-dev libpq-dev libssl-dev
 libmicrohttpd-dev qt6-multimedia-dev fonts-dejavu-core"
# fonts-dejavu-core: the build writes the help documents (PDF) in a font with the Turkish letters.
TEST="googletest libgtest-dev libgmock-dev postgresql postgresql-common libpng-dev pngcheck poppler-utils
 libclang-rt-14-dev clang libwmf-bin fonts-urw-base35 zbar-tools fonts-dejavu-core fonts-liberation libgif-dev
 qt6-image-formats-plugins tigervnc-standalone-server tigervnc-tools xauth openbox x11-utils iproute2 procps
 unzip python3 python3-aiosmtpd python3-openpyxl python3-xlwt openssl stress-ng
 cups-daemon cups-client cups-ipp-utils
 chromium-driver python3-selenium apache2-utils slowhttptest qt6-base-private-dev
 libbenchmark-dev libpixman-1-dev libspng-dev"
# qt6-base-private-dev: tests that deliver keys through the window system's queue.
# libbenchmark-dev, libpixman-1-dev, libspng-dev: the test command compiles every benchmark program.
# chromium: the map window of the location boxes ("--app=" window); xpdf: the help documents.
RUN="xauth xvfb tigervnc-standalone-server tigervnc-tools openbox fonts-dejavu-core fonts-liberation qt6-image-formats-plugins
 chromium postgresql-client xpdf"
BENCH="libbenchmark-dev libpng-dev libgif-dev libpixman-1-dev libspng-dev zip sqlite3 curl wrk"

case "${1:-build}" in
    build) WANT="$BUILD" ;;
    test)  WANT="$BUILD $TEST" ;;
    run)   WANT="$BUILD $RUN" ;;
    bench) WANT="$BUILD $TEST $BENCH" ;;
    *) echo "usage: $0 build|test|run|bench" >&2; exit 2 ;;
esac

missing=""
for p in $WANT; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
