#!/usr/bin/env bash
# versus_baseline.sh REVISION [ROUNDS]: the whole conversion of records with the seal pictures
# by this tree's library and by REVISION's (another commit of this repository, built here from
# `git archive` in build/baseline), in turn on the same machine: the median microseconds of a
# conversion for each, and how many times faster this tree is. The record with the 400 x 400
# seal must convert at least 1.8 times faster than with the last commit that re-saved on giflib
# alone (bench/run passes it).
set -euo pipefail
cd "$(dirname "$0")/.."
revision=$1
rounds=${2:-5}
baseline=build/baseline
timer=build/bench/bench/conversion_timer
vizizovive=build/bench/tools/vizizovive
ours=build/bench/libVIZizoVive.so.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commit=$(git rev-parse --verify "$revision^{commit}")
if [ "$(cat "$baseline/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$baseline"
    mkdir -p "$baseline/source"
    git archive "$commit" | tar -x -C "$baseline/source"
    cmake -S "$baseline/source" -B "$baseline/build" -DCMAKE_BUILD_TYPE=Release \
        -DVIZIZOVIVE_BUILD_TESTS=OFF -DVIZIZOVIVE_BUILD_TOOLS=OFF > /dev/null
    cmake --build "$baseline/build" -j "$(nproc)" --target VIZizoVive HandWriteDll > /dev/null
    echo "$commit" > "$baseline/commit"
fi
theirs=$baseline/build/libVIZizoVive.so.1

record() {  # PICTURE RECORD
    "$vizizovive" seal --key examples/demo.key --fields examples/fields.json --image "$1" \
        --signature examples/signature.bin -o "$2" > /dev/null
}

# Each round times both builds, the one that goes first taking turns.
median_of() {  # WHICH RECORD: the median of the rounds' medians
    sort -g "$work/$1-$(basename "$2")" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
compare() {  # WHAT PICTURE... : prints one row
    local what=$1
    shift
    local records=() picture
    for picture in "$@"; do
        record "$picture" "$work/$(basename "$picture").txt"
        records+=("$work/$(basename "$picture").txt")
    done
    local ours_sum=0 theirs_sum=0 r which order
    for r in "${records[@]}"; do
        for ((round = 0; round < rounds; ++round)); do
            if ((round % 2 == 0)); then order="theirs ours"; else order="ours theirs"; fi
            for which in $order; do
                library=$ours
                [ "$which" = theirs ] && library=$theirs
                TMPDIR=$work "$timer" "$library" examples/demo.key "$r" "$work/out.txt" 200 |
                    cut -d' ' -f1 >> "$work/$which-$(basename "$r")"
            done
        done
        ours_sum=$(awk -v a="$ours_sum" -v b="$(median_of ours "$r")" 'BEGIN { print a + b }')
        theirs_sum=$(awk -v a="$theirs_sum" -v b="$(median_of theirs "$r")" 'BEGIN { print a + b }')
    done
    awk -v w="$what" -v o="$ours_sum" -v t="$theirs_sum" -v rev="${commit:0:7}" \
        -v target="${TARGET:-}" 'BEGIN {
        ratio = t / o
        verdict = target == "" ? "-" : (ratio >= target ? "met" : "MISSED")
        printf "%-44s %-34s %-34s %9.2f  %-10s %s\n", w, sprintf("this tree %.0f us", o),
               sprintf("%s %.0f us", rev, t), ratio, target == "" ? "-" : ">= " target, verdict }'
}

TARGET=1.8 compare "conversion, record with the 400x400 seal" bench/pictures/seal-400-scanned.gif
compare "conversion, records with the ten seals" bench/pictures/*.gif
compare "conversion, record with the example seal" examples/seal.gif
