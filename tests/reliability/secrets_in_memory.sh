#!/usr/bin/env bash
# What a reader of a host's memory (a core dump, a debugger, another process of the same user)
# finds of the secrets once the library is done with them: secret_scan_host searches its own
# memory after each step. Where a left copy lies depends on the heap's and the stack's layout,
# so the host runs several times, each with paths of another length and other records converted
# before the scans, and the record holds the marker in every text field. Once for each length
# the host also dumps its core with gcore and looks through the dump.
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
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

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
# A picture of random pixels whose codes the re-save writes otherwise (a clear code every 100
# codes, so that they stay 9 bits wide): every piece of its image data, as the record holds it,
# is a piece that only the deciphered picture holds.
python3 - "$work/random.gif" "a comment that hides $marker" <<'PICTURE'
import os, sys
width = height = 120
pixels = os.urandom(width * height)
codes = []
for start in range(0, len(pixels), 100):
    codes.append(256)
    codes.extend(pixels[start:start + 100])
codes.append(257)
packed, bits, count = bytearray(), 0, 0
for code in codes:
    bits |= code << count
    count += 9
    while count >= 8:
        packed.append(bits & 0xFF)
        bits >>= 8
        count -= 8
if count:
    packed.append(bits)
def blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                    for i in range(0, len(data), 255)) + b"\0"
comment = sys.argv[2].encode()
gif = (b"GIF89a" + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\xF7\0\0"
       + os.urandom(768) + b"\x21\xFE" + blocks(comment)
       + b"\x2C\0\0\0\0" + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0"
       + b"\x08" + blocks(bytes(packed)) + b"\x3B")
open(sys.argv[1], "wb").write(gif)
PICTURE
seal "$work/input.txt" "$work/random.gif"
seal "$work/small.txt" "$work/hidden.gif"
seal "$work/large.txt" "$work/large.gif"
check "the records were made" test -s "$work/input.txt" -a -s "$work/large.txt"
if command -v gcore > /dev/null; then
    core_scan=1
else
    skip "core dumps" "gdb's gcore is not installed, so the host's dumps are not looked through"
    core_scan=
fi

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
        scan_core=
        [ -z "$earlier" ] && scan_core=$core_scan
        TMPDIR=$folder/tmp VIZIZOVIVE_SCAN_CORE=$scan_core "$host" "$library" \
            "$folder/input.txt" "$work/key" "$work/other.key" "$work/marker" "$work/random.gif" \
            "$folder/out" $earlier > "$work/scan-$run.log" 2>&1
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
