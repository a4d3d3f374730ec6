#!/bin/sh
# Makes a vendor's key pair and signs an update with it (openssl 3 from Debian's openssl package).
#
#   scripts/sign-update.sh newkey KEY.pem
#       makes the Ed25519 private key KEY.pem (readable by its owner only) and prints the value of
#       the "Update Public Key" setting that trusts it
#   scripts/sign-update.sh sign KEY.pem Pravik|TavloConsole VERSION COMPILE FOLDER FILE...
#       writes FOLDER/PRAVIK.UPDATE.INFO (or TAVLO.UPDATE.INFO) listing the FILEs of FOLDER with
#       their SHA-256, and its signature FOLDER/….INFO.SIG; prints the setting's value again
#
# The files of FOLDER, the .INFO and the .INFO.SIG go together into the update server's
# folder /download/update/.
set -eu

usage() {
    sed -n '4,13s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

# The raw 32 bytes of the public key as 64 hex digits: the form the setting takes.
public_key() {
    openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
    echo
}

[ $# -ge 2 ] || usage
command -v openssl >/dev/null || { echo "openssl is missing: apt-get install openssl" >&2; exit 1; }
case "$1" in
newkey)
    [ $# -eq 2 ] || usage
    [ ! -e "$2" ] || { echo "$2 exists already" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    public_key "$2"
    ;;
sign)
    [ $# -ge 7 ] || usage
    key=$2 program=$3 version=$4 compile=$5 folder=$6
    shift 6
    case "$program" in
        Pravik) info=PRAVIK.UPDATE.INFO ;;
        TavloConsole) info=TAVLO.UPDATE.INFO ;;
        *) echo "the program is Pravik or TavloConsole" >&2; exit 2 ;;
    esac
    # The programs read VERSION as whole numbers separated by dots, each at most 2147483647, in
    # the first 100 characters of its line: any other text they cannot compare, and they refuse
    # the update.
    bad_version() {
        echo "VERSION is whole numbers separated by dots, each at most 2147483647, 100 characters at most (5.3): '$version'" >&2
        exit 2
    }
    [ ${#version} -le 100 ] || bad_version
    case "$version" in
        ''|.*|*.|*..*|*[!0-9.]*) bad_version ;;
    esac
    old_ifs=$IFS
    IFS=.
    for field in $version; do
        digits=$(printf '%s' "$field" | sed 's/^0*//')
        [ ${#digits} -le 10 ] || bad_version
        [ ${#digits} -lt 10 ] || [ "$digits" -le 2147483647 ] || bad_version
    done
    IFS=$old_ifs
    case "$compile" in
        ''|*[!0-9]*) echo "COMPILE is a whole number" >&2; exit 2 ;;
    esac
    [ $# -le 16 ] || { echo "an update holds at most 16 files" >&2; exit 2; }
    tmp="$folder/$info.tmp"
    printf 'VERSION:%s\r\nCOMPILE:%s\r\n' "$version" "$compile" >"$tmp"
    for name in "$@"; do
        case "$name" in
            */*|.|..|*:*) echo "not a plain file name: $name" >&2; rm -f "$tmp"; exit 2 ;;
        esac
        [ -f "$folder/$name" ] || { echo "no file $folder/$name" >&2; rm -f "$tmp"; exit 1; }
        sum=$(sha256sum <"$folder/$name" | cut -d' ' -f1)
        printf 'DOWNLOAD:%s\r\nSHA256:%s\r\n' "$name" "$sum" >>"$tmp"
    done
    mv "$tmp" "$folder/$info"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$folder/$info" -out "$folder/$info.SIG"
    public_key "$key"
    ;;
*)
    usage
    ;;
esac
