#!/usr/bin/env bash
# A Windows host that never sets the key, as most are deployed: VIZizoVive.key lies beside
# VIZizoVive.dll, and 8 threads convert at once under Wine. Every conversion must give 0 and
# the bytes the Linux build writes for the same input.
#
#   key_file_beside_dll.sh WINE-RUN HOST VIZIZOVIVE-DLL HANDWRITE-DLL LINUX-VIZIZOVIVE EXAMPLES
set -uo pipefail
wine_run=$1
host=$2
dll=$3
handwrite=$4
vizizovive=$(realpath "$5")
examples=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

# The picture is not a GIF, so both re-savers leave it as it is.
head -c 30000 /dev/urandom > "$work/picture.bin"
"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$work/picture.bin" --signature "$examples/signature.bin" -o "$work/input.txt" \
    > /dev/null
"$vizizovive" convert "$work/input.txt" "$work/expected.txt" --key "$examples/demo.key" \
    > /dev/null 2>&1

mkdir "$work/deployed" "$work/outputs"
cp "$dll" "$handwrite" "$host" "$work/deployed/"
cp "$examples/demo.key" "$work/deployed/VIZizoVive.key"

converts_on_8_threads() {
    (unset VIZIZOVIVE_KEY_FILE && "$wine_run" "$work/deployed/$(basename "$host")" \
        "$work/deployed/$(basename "$dll")" "$work/input.txt" "$work/expected.txt" \
        "$work/outputs" 8 250) > "$work/host.log" 2>&1
    local status=$?
    cat "$work/host.log"
    return $status
}
check "8 threads convert with VIZizoVive.key beside the DLL" converts_on_8_threads
check "nothing is left beside the outputs" test -z "$(ls -A "$work/outputs")"
check "the DLL answers KTVersion and KTResultText" grep -q \
    "^library [0-9]*\.[0-9]*\.[0-9]*; result 0: the output file has been written" "$work/host.log"

# The key file's rule holds on Windows too: one that others may write (Wine gives a 0666 file an
# access list that lets Everyone write) is refused with result 404 and why, as on Linux; one that
# only its owner may write serves.
one_conversion() {
    (unset VIZIZOVIVE_KEY_FILE && "$wine_run" "$work/deployed/$(basename "$host")" \
        "$work/deployed/$(basename "$dll")" "$work/input.txt" "$work/expected.txt" \
        "$work/outputs" 1 1) > "$work/one.log" 2>&1
}
chmod 0666 "$work/deployed/VIZizoVive.key"
refused() { ! one_conversion; }
check "a key file that Everyone may write fails the conversion" refused
check "with result 404" grep -q "first failure: result 404" "$work/one.log"
check "and the same reason as on Linux, naming who may write it" grep -q \
    "VIZizoVive.key\": may be written by other users than its owner (Everyone); whoever can write it can make records that convert" \
    "$work/one.log"
chmod 0600 "$work/deployed/VIZizoVive.key"
check "the same key file, its owner's alone to write, serves again" one_conversion

finish
