#!/usr/bin/env bash
# A Western Windows server (ANSI code page 1252) converts records whose paths hold Chinese
# names, which that code page cannot hold, through the W exports: 数据\记录.txt to 结果\输出.txt,
# and a path of over 400 UTF-16 characters, each giving 0 and the Linux build's bytes. The same
# names through the ANSI export reach the DLL as "?" and give 404.
#
#   wide_paths_under_wine.sh WINE-RUN WIDE-PATH-HOST ANSI-HOST VIZIZOVIVE EXAMPLES
set -uo pipefail
wine_run=$1
wide_host=$2
ansi_host=$3
vizizovive=$(realpath "$4")
examples=$(realpath "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

"$vizizovive" convert "$examples/input.txt" "$work/expected.txt" --key "$examples/demo.key" \
    > /dev/null
check "the Linux build converts the example" test -s "$work/expected.txt"

mkdir -p "$work/数据" "$work/结果"
cp "$examples/input.txt" "$work/数据/记录.txt"
long=$work
while [ "${#long}" -lt 420 ]; do
    long+=/长路径里的一个很长的文件夹名字
done
mkdir -p "$long"
cp "$examples/input.txt" "$long/记录.txt"
check "the long path has over 400 characters" test "${#long}" -gt 400

VIZIZOVIVE_WINE_LOCALE=C.UTF-8 "$wine_run" "$wide_host" "Z:$examples/demo.key" \
    "Z:$work/数据/记录.txt" "Z:$work/结果/输出.txt" "Z:$long/记录.txt" "Z:$long/输出.txt" \
    > "$work/wide.out" 2> "$work/wide.err"
status=$?
tr -d '\r' < "$work/wide.out"
cat "$work/wide.err"
check "the host ran under code page 1252" grep -q "^host: ANSI code page 1252" "$work/wide.err"
check "both pairs give 0 through both W exports" test "$status" -eq 0
for output in "$work/结果/输出.txt" "$work/结果/输出.txt.ex" "$long/输出.txt" "$long/输出.txt.ex"; do
    check "$(basename "$output") holds the Linux build's bytes" cmp -s "$output" "$work/expected.txt"
done

VIZIZOVIVE_WINE_LOCALE=C.UTF-8 "$wine_run" "$ansi_host" "Z:$examples/demo.key" \
    "Z:$work/数据/记录.txt" "Z:$work/结果/ansi.txt" > "$work/ansi.out" 2>&1
check "the ANSI export cannot reach the same names (404)" grep -q " 404" "$work/ansi.out"
finish
