#!/usr/bin/env bash
# Files that another process holds open, as a virus scanner, an indexer or a second writer of
# the same names does: an input or a former output held for 300 ms, whatever the holder shares,
# is waited for and converts; one held past the wait gives 404 and leaves the former output as
# it was; two processes converting into the same names at once lose no conversion.
#
#   held_files_under_wine.sh WINE-RUN BIN LINUX-VIZIZOVIVE EXAMPLES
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

mkdir "$work/host"
cp "$bin/VIZizoVive.dll" "$bin/HandWriteDll.dll" "$bin/host_loads_library.exe" \
    "$bin/file_holder.exe" "$work/host/"
cp "$examples/input.txt" "$work/input.txt"
cp "$examples/demo.key" "$work/demo.key"
"$vizizovive" convert "$work/input.txt" "$work/expected.txt" --key "$work/demo.key" > /dev/null
export VIZIZOVIVE_DLL="Z:$work/host/VIZizoVive.dll"

convert() {  # OUTPUT: the host's result code for the input into OUTPUT
    "$wine_run" "$work/host/host_loads_library.exe" "Z:$work/demo.key" "Z:$work/input.txt" \
        "Z:$1" 2> /dev/null | tr -d '\r' | sed -n 's/^.* \([0-9]*\)$/\1/p'
}

# Holds FILE with SHARE for MILLISECONDS in another process, and returns once it holds it.
hold() {  # FILE SHARE MILLISECONDS
    rm -f "$work/ready"
    "$wine_run" "$work/host/file_holder.exe" "Z:$1" "$2" "$3" "Z:$work/ready" &
    holder=$!
    while [ ! -e "$work/ready" ] && kill -0 "$holder" 2> /dev/null; do
        sleep 0.01
    done
}

for share in none read all; do
    echo "former output" > "$work/out.txt"
    hold "$work/out.txt" "$share" 300
    check "a former output held 300 ms (sharing $share) is replaced: 0" \
        test "$(convert "$work/out.txt")" = 0
    wait "$holder"
    check "... with the conversion's bytes" cmp -s "$work/expected.txt" "$work/out.txt"

    rm -f "$work/out.txt"
    hold "$work/input.txt" "$share" 300
    check "an input held 300 ms (sharing $share) is read: 0" test "$(convert "$work/out.txt")" = 0
    wait "$holder"

    echo "former output" > "$work/kept.txt"
    hold "$work/kept.txt" "$share" 4000
    check "a former output held past the wait (sharing $share) gives 404" \
        test "$(convert "$work/kept.txt")" = 404
    wait "$holder"
    check "... and stays as it was" test "$(cat "$work/kept.txt")" = "former output"
    check "... with nothing left beside it" \
        test -z "$(find "$work" -maxdepth 1 -name '.vzv*')"
done

# Two processes at once, each converting into the same ten names twenty times.
pairs=()
for round in $(seq 1 20); do
    for name in $(seq 1 10); do
        pairs+=("Z:$work/input.txt" "Z:$work/same-$name.txt")
    done
done
for process in 1 2; do
    "$wine_run" "$work/host/host_loads_library.exe" "Z:$work/demo.key" "${pairs[@]}" \
        2> /dev/null | tr -d '\r' > "$work/writer-$process.txt" &
done
wait
check "two writers of the same names lose no conversion" \
    test "$(cat "$work/writer-1.txt" "$work/writer-2.txt" | grep -c ' 0$')" -eq 400
for name in $(seq 1 10); do
    cmp -s "$work/expected.txt" "$work/same-$name.txt" || echo "same-$name.txt differs"
done > "$work/differing.txt"
check "and every output is whole" test ! -s "$work/differing.txt"
finish
