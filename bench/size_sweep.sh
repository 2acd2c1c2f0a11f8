#!/usr/bin/env bash
# size_sweep.sh: whole conversions of records from 1 KB to 100 MB (a picture of random bytes,
# which is not a GIF, makes up the record): for each input size, the median time per input
# byte and the peak memory the conversions add, per input byte; and a small record's
# conversion after a large one against the same in a fresh process. Rows for bench/run's table:
# the cost per byte at 100 MB at most 1.3 times that at 1 MB, peak memory at most 2.5 times the
# input from 1 MB up, the small record after the large one within 5%. Beside each size, the
# same inputs' file work alone (bench/file_work_timer.cpp): how much of the growth the files'
# own cost makes.
set -euo pipefail
cd "$(dirname "$0")/.."
timer=build/bench/bench/conversion_timer
file_work_timer=build/bench/bench/file_work_timer
vizizovive=build/bench/tools/vizizovive
library=build/bench/libVIZizoVive.so.1
# On tmpfs where the machine has one: the conversions' own work, not the file system's (ext4
# writes back a file that a rename replaces, at once).
library=${LIBRARY:-$library}
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
    work=$(mktemp -d /dev/shm/vizizovive-sweep.XXXXXX)
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT

record_of() {  # PICTURE-BYTES FILE: a record whose picture is that many random bytes
    head -c "$1" /dev/urandom > "$work/picture.bin"
    "$vizizovive" seal --key examples/demo.key --fields examples/fields.json \
        --image "$work/picture.bin" --signature examples/signature.bin -o "$2" > /dev/null 2>&1
    rm -f "$work/picture.bin"
}

time_of() {  # RECORD COUNT [BEFORE]: "microseconds peak-bytes"
    TMPDIR=$work "$timer" "$library" examples/demo.key "$1" "$work/out.txt" "$2" ${3:+"$3"}
}

row() {  # WHAT OURS PEER RATIO TARGET VERDICT
    printf "%-44s %-34s %-34s %9.2f  %-10s %s\n" "$@"
}

echo "size sweep: whole conversions of a record with a picture that is not a GIF"
printf "%12s %12s %14s %12s %14s\n" "input bytes" "us" "ns per byte" "peak / input" \
    "file work ns"
declare -A per_byte peak_ratio floor_per_byte
mkdir "$work/floor"
for size in 1000 10000 100000 1000000 10000000 100000000; do
    record_of $((size * 9 / 16)) "$work/record.txt"
    input=$(stat -c %s "$work/record.txt")
    count=$((size >= 10000000 ? 3 : size >= 1000000 ? 20 : 200))
    read -r us peak < <(time_of "$work/record.txt" "$count")
    floor_us=$("$file_work_timer" "$work/record.txt" "$work/floor" "$work/floor-out.txt" "$count")
    per_byte[$size]=$(awk -v us="$us" -v n="$input" 'BEGIN { printf "%.3f", us * 1000 / n }')
    floor_per_byte[$size]=$(awk -v us="$floor_us" -v n="$input" \
        'BEGIN { printf "%.3f", us * 1000 / n }')
    peak_ratio[$size]=$(awk -v p="$peak" -v n="$input" 'BEGIN { printf "%.2f", p / n }')
    printf "%12d %12.0f %14s %12s %14s\n" "$input" "$us" "${per_byte[$size]}" \
        "${peak_ratio[$size]}" "${floor_per_byte[$size]}"
done
rm -f "$work/record.txt" "$work/floor-out.txt"
growth=$(awk -v a="${per_byte[100000000]}" -v b="${per_byte[1000000]}" 'BEGIN { printf "%.2f", a / b }')
floor_growth=$(awk -v a="${floor_per_byte[100000000]}" -v b="${floor_per_byte[1000000]}" \
    'BEGIN { printf "%.2f", a / b }')
row "conversion, ns per byte at 100 MB vs 1 MB" "${per_byte[100000000]} ns" \
    "${per_byte[1000000]} ns" "$growth" "<= 1.30" \
    "$(awk -v g="$growth" 'BEGIN { print (g <= 1.3) ? "met" : "MISSED" }')"
row "file work alone, ns per byte, 100 MB vs 1 MB" "${floor_per_byte[100000000]} ns" \
    "${floor_per_byte[1000000]} ns" "$floor_growth" "-" ""
worst=$(printf '%s\n' "${peak_ratio[1000000]}" "${peak_ratio[10000000]}" \
    "${peak_ratio[100000000]}" | sort -g | tail -1)
row "conversion, peak memory / input, 1 MB up" "worst of 1, 10, 100 MB" "input" "$worst" \
    "<= 2.50" "$(awk -v w="$worst" 'BEGIN { print (w <= 2.5) ? "met" : "MISSED" }')"

# A small record after a large one, against the same in a fresh process, in turns.
record_of 32768 "$work/small.txt"
record_of 700000 "$work/large.txt"
small=$(stat -c %s "$work/small.txt")
large=$(stat -c %s "$work/large.txt")
fresh=() after=()
for round in 1 2 3 4 5; do
    fresh+=("$(time_of "$work/small.txt" 2000 | cut -d' ' -f1)")
    after+=("$(time_of "$work/small.txt" 2000 "$work/large.txt" | cut -d' ' -f1)")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
ratio=$(awk -v a="$(median "${after[@]}")" -v f="$(median "${fresh[@]}")" 'BEGIN { printf "%.3f", a / f }')
row "conversion of $((small / 1000)) KB after one of $((large / 1000)) KB" \
    "$(median "${after[@]}") us" "fresh process $(median "${fresh[@]}") us" "$ratio" "<= 1.05" \
    "$(awk -v r="$ratio" 'BEGIN { print (r <= 1.05) ? "met" : "MISSED" }')"
