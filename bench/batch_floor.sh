#!/usr/bin/env bash
# batch_floor.sh VIZIZOVIVE BATCH_FLOOR EXAMPLES [RECORDS]: vizizovive batch on RECORDS (default
# 3000) records in one folder, on all cores:
#   - cheap records (a 3 KB picture that is not a GIF, which the re-saver declines at once),
#     against batch_floor doing the batch's file work on as many threads, each timed as a
#     whole process (start, listing of the folder, threads, exit), as a user times a batch;
#   - realistic records (GIFs from giflib's own encoder and from gifsicle, still and animated,
#     1 KB to 200 KB), against one thread.
# Each figure is the median of interleaved runs; prints rows for bench/run's table.
set -euo pipefail
vizizovive=$1
floor=$2
examples=$3
records=${4:-3000}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$examples/demo.key

seal() {  # PICTURE OUT
    "$vizizovive" seal --key "$key" --fields "$examples/fields.json" --image "$1" \
        --signature "$examples/signature.bin" -o "$2" -q 2> /dev/null
}

# The cheap records, and one output of theirs for the floor to write.
mkdir -p "$work/cheap" "$work/pictures"
head -c 3072 /dev/urandom > "$work/pictures/cheap.bin"
seal "$work/pictures/cheap.bin" "$work/cheap-record.txt"
for ((i = 0; i < records; ++i)); do cp "$work/cheap-record.txt" "$work/cheap/record$i.txt"; done
"$vizizovive" convert "$work/cheap-record.txt" "$work/cheap-output.txt" --key "$key" -q

# The realistic records: one of each picture in turn.
pictures=()
for shape in "64 64 1" "200 200 1" "480 480 1" "900 900 1" "160 160 6"; do
    read -r width height frames <<< "$shape"
    name="$work/pictures/giflib-${width}x${height}x$frames.gif"
    "$floor" make-gif "$width" "$height" "$frames" "$name"
    gifsicle -O2 "$name" > "${name%.gif}-gifsicle.gif"
    pictures+=("$name" "${name%.gif}-gifsicle.gif")
done
mkdir -p "$work/real"
for ((p = 0; p < ${#pictures[@]}; ++p)); do seal "${pictures[$p]}" "$work/real-$p.txt"; done
for ((i = 0; i < records; ++i)); do
    cp "$work/real-$((i % ${#pictures[@]})).txt" "$work/real/record$i.txt"
done

seconds_of() {  # COMMAND...
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}
batch() {  # INPUTS OUTPUTS THREADS
    seconds_of "$vizizovive" batch "$1" -o "$2" -j "$3" --key "$key" --progress none -q
}
median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cheap_batch_run() { cheap_batch+="$(batch "$work/cheap" "$work/out-cheap-$1" "$cores") "; }
cheap_floor_run() {
    cheap_floor+="$(seconds_of "$floor" run "$work/cheap" "$work/out-floor-$1" \
        "$work/pictures/cheap.bin" "$work/cheap-output.txt" "$cores") "
}

# The cheap runs take a tenth of a second each, and the first run after many files were
# deleted can take several times as long while ext4 passes over their recently freed inodes;
# so there are nine rounds of them, and who goes first changes from round to round.
cheap_rounds=9
cheap_batch="" cheap_floor="" real_one="" real_all=""
for ((round = 1; round <= cheap_rounds; ++round)); do
    if ((round % 2)); then
        cheap_batch_run "$round"
        cheap_floor_run "$round"
    else
        cheap_floor_run "$round"
        cheap_batch_run "$round"
    fi
    if ((round <= 3)); then
        real_one+="$(batch "$work/real" "$work/out-real1-$round" 1) "
        real_all+="$(batch "$work/real" "$work/out-realN-$round" "$cores") "
    fi
done

sizes=$(for p in "${pictures[@]}"; do stat -c %s "$p"; done | sort -n | sed -n '1p;$p' | tr '\n' ' ')
echo "batch of $records records in one folder, $cores threads (medians of $cheap_rounds runs of"
echo "the cheap records and of 3 runs of the realistic ones);"
echo "realistic pictures from $(echo "$sizes" | awk '{ printf "%d to %d bytes", $1, $2 }')"
awk -v b="$(median "$cheap_batch")" -v f="$(median "$cheap_floor")" -v cores="$cores" 'BEGIN {
    ratio = f / b
    printf "%-44s %-34s %-34s %9.2f  %-10s %s\n", "batch, cheap records, one folder, vs floor",
        sprintf("%.3f s", b), sprintf("floor %.3f s", f), ratio, ">= 0.80",
        (ratio >= 0.8) ? "met" : "MISSED" }'
awk -v one="$(median "$real_one")" -v all="$(median "$real_all")" -v cores="$cores" 'BEGIN {
    ratio = one / all; target = 0.6 * cores
    printf "%-44s %-34s %-34s %9.2f  %-10s %s\n", "batch, realistic GIFs, one folder, " cores " vs 1",
        sprintf("%.3f s", all), sprintf("1 thread %.3f s", one), ratio,
        ">= " sprintf("%.2f", target), (ratio >= target) ? "met" : "MISSED" }'
