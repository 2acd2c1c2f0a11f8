#!/usr/bin/env bash
# peak_memory.sh VIZIZOVIVE EXAMPLES: the peak resident set of converting a record with a 10 MB
# picture, against the size of its input file. Prints one row for bench/run's table.
set -euo pipefail
vizizovive=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((10 * 1024 * 1024)) /dev/urandom > "$work/picture.bin"
"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$work/picture.bin" --signature "$examples/signature.bin" -o "$work/input.txt" \
    > /dev/null
input_bytes=$(stat -c %s "$work/input.txt")
# GNU time reports the peak resident set in KiB.
/usr/bin/time -f "%M" -o "$work/peak" "$vizizovive" convert "$work/input.txt" "$work/out.txt" \
    --key "$examples/demo.key" > /dev/null 2>&1
peak_kib=$(cat "$work/peak")
ratio=$(awk -v peak="$peak_kib" -v input="$input_bytes" 'BEGIN { printf "%.2f", peak * 1024 / input }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 3.5) ? "met" : "MISSED" }')
printf "%-44s %-34s %-34s %9s  %-10s %s\n" "peak memory, 10 MB picture" \
    "peak RSS $((peak_kib / 1024)) MiB" "input $((input_bytes / 1024 / 1024)) MiB" "$ratio" \
    "<= 3.50" "$met"
