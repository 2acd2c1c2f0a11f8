#!/usr/bin/env bash
# batch_scaling.sh VIZIZOVIVE EXAMPLES [RECORDS [RECORD [TARGET]]]: the wall time of
# `vizizovive batch` on RECORDS (default 3000) copies of the record RECORD (default the
# example's small one) with 1, 2, ... cores threads, and each speedup over one thread. The
# example's records lie in one folder per core, as an archive sorted by day or by office does;
# another record's copies lie in one folder. Each run writes new outputs into an output folder
# of its own, and nothing is deleted until the end (ext4 makes new files slower for a while
# after many deletions, which would fall on whichever run came next). Prints the curve and one
# row for bench/run's table: the speedup on all cores against TARGET (default 0.53) x cores.
set -euo pipefail
vizizovive=$1
examples=$2
records=${3:-3000}
record=${4:-$examples/input.txt}
factor=${5:-0.53}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=$cores
layout="in $cores folders"
if [ "$record" != "$examples/input.txt" ]; then
    folders=1
    layout="with $(basename "$record") in one folder"
fi
for ((i = 0; i < records; ++i)); do
    folder="$work/in/$(printf 'part%02d' $((i % folders)))"
    mkdir -p "$folder"
    cp "$record" "$folder/record$i.txt"
done

seconds_with() {  # THREADS ROUND
    local start end
    start=$(date +%s.%N)
    "$vizizovive" batch "$work/in" -o "$work/out-$2-$1" -j "$1" --key "$examples/demo.key" \
        --progress none -q > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

# Each count runs three times, the counts interleaved; the median stands for the count.
declare -A times
for round in 1 2 3; do
    for ((threads = 1; threads <= cores; ++threads)); do
        times[$threads]+="$(seconds_with "$threads" "$round") "
    done
done
median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | sed -n 2p; }
one=$(median "${times[1]}")
echo "batch of $records records $layout (median of 3 runs each)"
printf "%8s %10s %9s %12s\n" threads seconds speedup "per thread"
for ((threads = 1; threads <= cores; ++threads)); do
    t=$(median "${times[$threads]}")
    awk -v n="$threads" -v t="$t" -v one="$one" \
        'BEGIN { printf "%8d %10.3f %9.2f %12.2f\n", n, t, one / t, one / t / n }'
done
all=$(median "${times[$cores]}")
awk -v one="$one" -v all="$all" -v cores="$cores" -v factor="$factor" -v records="$records" \
    -v what="$([ "$folders" = 1 ] && echo "seal records" || echo records)" 'BEGIN {
    ratio = one / all; target = factor * cores
    printf "%-44s %-34s %-34s %9.2f  %-10s %s\n", "batch, " records " " what ", " cores " vs 1 thread",
        "threads:" cores, "threads:1", ratio, ">= " sprintf("%.2f", target),
        (ratio >= target) ? "met" : "MISSED" }'
