#!/usr/bin/env bash
# What a reader of a host's memory (a core dump, a debugger, another process of the same user)
# finds of the secrets once the library is done with them: secret_scan_host searches its own
# memory after each step. Where a left copy lies depends on the heap's and the stack's layout,
# so the host runs several times, each with paths of another length and other records converted
# before the scans, and the record holds the marker in every text field.
#
#   secrets_in_memory.sh HOST LIBRARY VIZIZOVIVE EXAMPLES
set -uo pipefail
host=$(realpath "$1")
library=$(realpath "$2")
vizizovive=$(realpath "$3")
examples=$(realpath "$4")
# Short paths too: where the vector registers hold a part of the record when the library calls
# out depends on the lengths of the paths it copies.
work=$(mktemp -d /tmp/s.XXXXXX)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

head -c 360 /dev/urandom > "$work/key"
head -c 360 /dev/urandom > "$work/other.key"
marker="PLAIN-FIELD-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '%s' "$marker" > "$work/marker"
# Every text field that the document holds as it is carries the marker, and so does a comment
# hidden in the seal picture, which the re-save drops: neither the library nor HandWriteDll may
# leave the deciphered picture behind.
jq --arg m "$marker" '.["1"] = $m | .["2"] = "a " + $m | .["3"] = "b " + $m |
    .["4"] = "c " + $m | .["12"] = "d " + $m | .["18"] = "e " + $m | .["19"] = "f " + $m' \
    "$examples/fields.json" > "$work/fields.json"
seal() {  # OUTPUT PICTURE
    "$vizizovive" seal --key "$work/key" --fields "$work/fields.json" --image "$2" \
        --signature "$examples/signature.bin" -o "$1" > /dev/null
}
gifsicle --comment "a comment that hides $marker" "$examples/seal.gif" > "$work/hidden.gif"
gifsicle --resize 400x400 --comment "a comment that hides $marker" "$examples/seal.gif" \
    > "$work/large.gif"
seal "$work/input.txt" "$work/hidden.gif"
seal "$work/small.txt" "$work/hidden.gif"
seal "$work/large.txt" "$work/large.gif"
check "the records were made" test -s "$work/input.txt" -a -s "$work/large.txt"

# A folder whose path is length characters long.
folder_of_length() {  # LENGTH
    local path=$work/
    path+=$(printf '%*s' $(($1 - ${#work} - 1)) '' | tr ' ' d)
    mkdir -p "$path/tmp" "$path/out"
    echo "$path"
}

run=0
for length in 15 17 21 60 200; do
    for earlier in "" "$work/small.txt" "$work/large.txt $work/small.txt"; do
        run=$((run + 1))
        folder=$(folder_of_length "$length")
        cp "$work/input.txt" "$folder/input.txt"
        # shellcheck disable=SC2086
        TMPDIR=$folder/tmp "$host" "$library" "$folder/input.txt" "$work/key" "$work/other.key" \
            "$work/marker" "$folder/out" $earlier > "$work/scan-$run.log" 2>&1
        status=$?
        if [ "$status" -ne 0 ]; then
            echo "run $run: paths of $length characters, earlier records: ${earlier:-none}"
            cat "$work/scan-$run.log"
        fi
        check "run $run finds no secret left ($status failed)" test "$status" -eq 0
        rm -rf "$folder"
    done
done
finish
