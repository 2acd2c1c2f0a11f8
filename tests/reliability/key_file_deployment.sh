#!/usr/bin/env bash
# The key deployed as a file, as hosts that never call KTSetPayloadKey have it: threads and
# processes convert at once with the key only in VIZIZOVIVE_KEY_FILE, and again with it only
# in VIZizoVive.key beside a copy of the library. Every conversion must give 0 and the same
# bytes as one conversion on its own.
#
#   key_file_deployment.sh HOST LIBRARY VIZIZOVIVE EXAMPLES
set -uo pipefail
host=$(realpath "$1")
library=$(realpath "$2")
vizizovive=$(realpath "$3")
examples=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" -o "$work/input.txt" \
    > /dev/null
"$vizizovive" convert "$work/input.txt" "$work/expected.txt" --key "$examples/demo.key" \
    > /dev/null 2>&1

# One process of 16 threads x 200 conversions, then 8 processes of 4 threads x 100 at once.
all_convert() {  # LIBRARY FOLDER
    local lib=$1 folder=$2 pids=() status=0
    mkdir -p "$folder"
    "$host" "$lib" "$work/input.txt" "$work/expected.txt" "$folder" 16 200 \
        > "$folder/threads.log" || { cat "$folder/threads.log"; status=1; }
    for p in 1 2 3 4 5 6 7 8; do
        "$host" "$lib" "$work/input.txt" "$work/expected.txt" "$folder" 4 100 \
            > "$folder/process-$p.log" &
        pids+=($!)
    done
    for p in "${!pids[@]}"; do
        wait "${pids[$p]}" || { cat "$folder/process-$((p + 1)).log"; status=1; }
    done
    # Nothing is left beside the outputs but the host's logs.
    [ -z "$(find "$folder" -type f ! -name '*.log')" ] || { ls -la "$folder"; status=1; }
    return $status
}

key_in_variable() {
    (export VIZIZOVIVE_KEY_FILE="$examples/demo.key" && all_convert "$library" "$work/variable")
}
check "threads and processes with the key in VIZIZOVIVE_KEY_FILE" key_in_variable

# A copy of the library in a folder of its own, the key file beside it and no variable.
key_beside_library() {
    mkdir "$work/deployed"
    cp "$library" "$work/deployed/"
    cp "$examples/demo.key" "$work/deployed/VIZizoVive.key"
    (unset VIZIZOVIVE_KEY_FILE && all_convert "$work/deployed/$(basename "$library")" \
        "$work/beside")
}
check "threads and processes with VIZizoVive.key beside the library" key_beside_library
check "no picture is left in the temporary folder" test -z "$(ls -A "$TMPDIR")"
check "the library answers KTVersion and KTResultText" grep -q \
    "^library [0-9]*\.[0-9]*\.[0-9]*; result 0: the output file has been written" \
    "$work/variable/threads.log"

finish
