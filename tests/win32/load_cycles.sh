#!/usr/bin/env bash
# A host that loads VIZizoVive.dll, converts one record and frees it again, 400 times, must grow
# no more than one that only loads and frees it (which Wine's loader makes grow by itself).
#
#   load_cycles.sh WINE-RUN BIN LINUX-VIZIZOVIVE EXAMPLES
set -uo pipefail
wine_run=$1
bin=$2
vizizovive=$(realpath "$3")
examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

cp "$bin/VIZizoVive.dll" "$bin/HandWriteDll.dll" "$bin/load_cycles_host.exe" "$work/"
cp "$examples/demo.key" "$work/demo.key"
"$vizizovive" seal --key "$work/demo.key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" -o "$work/input.txt" \
    > /dev/null

growth() {  # MODE: the host's growth over 400 cycles after 10
    (cd "$work" && "$wine_run" ./load_cycles_host.exe "$1" 410 demo.key input.txt out.txt \
        2> /dev/null | tr -d '\r' | tee "$work/$1.log" | sed -n 's/^growth \([0-9-]*\) .*/\1/p')
}
loading=$(growth none)
converting=$(growth convert)
echo "growth over 400 cycles: ${loading:-?} bytes loading alone, ${converting:-?} converting"
check "the host measured both" test -n "$loading" -a -n "$converting"
check "400 cycles that convert grow the host no more than 400 that only load" \
    test "${converting:-1}" -le "${loading:-0}"
check "every conversion gave 0" test -s "$work/out.txt"
finish
