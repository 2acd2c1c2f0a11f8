#!/usr/bin/env bash
# A host that loads a DLL, uses it and frees it again, 400 times: VIZizoVive.dll converting a
# record and HandWriteDll.dll re-saving a GIF must each grow the host by no more than 1 KB a
# cycle beyond what a C DLL without the C++ runtime, linked the same way, grows it (Wine's
# loader's own cost).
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

cp "$bin/VIZizoVive.dll" "$bin/HandWriteDll.dll" "$bin/control.dll" "$bin/load_cycles_host.exe" \
    "$work/"
cp "$examples/seal.gif" "$work/seal.gif"
cp "$examples/demo.key" "$work/demo.key"
"$vizizovive" seal --key "$work/demo.key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" -o "$work/input.txt" \
    > /dev/null

growth() {  # USE DLL INPUT: the host's growth over 400 cycles after 10
    (cd "$work" && "$wine_run" ./load_cycles_host.exe "$1" "$2" 410 demo.key "$3" out.gif.txt \
        2> "$work/$1-$2.err" | tr -d '\r' | tee "$work/$1-$2.log" |
        sed -n 's/^growth \([0-9-]*\) .*/\1/p')
}
control=$(growth load control.dll input.txt)
converting=$(growth convert VIZizoVive.dll input.txt)
loading=$(growth load VIZizoVive.dll input.txt)
resaving=$(growth resave HandWriteDll.dll seal.gif)
echo "growth over 400 cycles: control.dll ${control:-?} bytes; VIZizoVive.dll" \
    "${loading:-?} loading, ${converting:-?} converting; HandWriteDll.dll ${resaving:-?} re-saving"
check "the host measured every DLL" \
    test -n "$control" -a -n "$converting" -a -n "$loading" -a -n "$resaving"
allowed=$(( ${control:-0} + 400 * 1024 ))
check "400 cycles that convert grow the host by at most 1 KB a cycle beyond the control's" \
    test "${converting:-999999999}" -le "$allowed"
check "and 400 that re-save a GIF with HandWriteDll.dll" test "${resaving:-999999999}" -le "$allowed"
check "every conversion gave 0" test -s "$work/out.gif.txt"
finish
