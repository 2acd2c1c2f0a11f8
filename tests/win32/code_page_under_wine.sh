#!/usr/bin/env bash
# A Western Windows server (ANSI code page 1252) whose host sets code page 936 converts Chinese
# records as the Linux build does: 600 records, half with varied GBK text and half with hostile
# bytes (separator bytes after a lead byte, a lead byte before a separator, markup, control
# bytes), give the same result codes and byte-identical outputs. Without the setting the same
# host gives other results for some of them, which shows that the records reach the code page.
set -uo pipefail
wine_run=$1
host=$2
vizizovive=$(realpath "$3")
examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$(realpath "$examples/demo.key")
cases=600

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

mkdir "$work/fields"
python3 - "$work/fields" "$cases" <<'GENERATE'
import json, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(936)

def gbk_character():
    return bytes([rng.randint(0x81, 0xFE), rng.choice([b for b in range(0x40, 0xFF) if b != 0x7F])])

def varied_text():
    pieces = []
    for _ in range(rng.randint(1, 24)):
        pieces.append(gbk_character() if rng.random() < 0.7 else bytes([rng.randint(0x20, 0x7E)]))
    return b"".join(pieces)

HOSTILE = [
    bytes.fromhex("B0A1F6A1D5C2"),  # the separator's bytes inside two characters
    bytes.fromhex("B0A1F6"),        # ... ending on a lead byte
    bytes.fromhex("B0"),            # a lead byte before the next piece's first byte
    b"<seal a=\"1\">&amp;'</seal>",
    bytes(range(1, 32)),
    bytes.fromhex("80FF81FEFEA1"),
]

def hostile_text():
    pieces = [rng.choice(HOSTILE) for _ in range(rng.randint(1, 4))]
    if rng.random() < 0.5:
        pieces.insert(rng.randint(0, len(pieces)), varied_text())
    return b"".join(pieces)

def splits_wrongly_under_936(text):
    # The producer refuses a field that would not split back: one that holds the separator as
    # a character of its own, or ends on a lead byte, which would take the separator's first.
    position = 0
    while position < len(text):
        if text[position:position + 2] == b"\xA1\xF6":
            return True
        position += 2 if 0x81 <= text[position] <= 0xFE else 1
    return position > len(text)

def field_text(make):
    while True:
        text = make()
        if not splits_wrongly_under_936(text):
            return text

for index in range(count):
    make = varied_text if index % 2 == 0 else hostile_text
    fields = {str(number): {"hex": field_text(make).hex().upper()}
              for number in (0, 1, 2, 3, 4, 12, 18, 19)}
    for number in (5, 6, 7, 8, 9):
        fields[str(number)] = str(rng.randint(0, 2000))
    fields["16"] = "T:20261222145501"
    with open(f"{folder}/{index:03d}.json", "w") as out:
        json.dump(fields, out)
GENERATE
check "the records were generated" test "$(ls "$work/fields" | wc -l)" -eq "$cases"

head -c 3000 /dev/urandom > "$work/picture.bin"
export vizizovive key work examples
# shellcheck disable=SC2016
ls "$work/fields" | sed 's/\.json$//' | xargs -P "$(nproc)" -I{} bash -c '
    "$vizizovive" seal --key "$key" --fields "$work/fields/{}.json" --image "$work/picture.bin" \
        --signature "$examples/signature.bin" -o "$work/{}.in" > /dev/null 2>&1
    "$vizizovive" convert "$work/{}.in" "$work/{}.linux" --key "$key" > "$work/{}.result" 2>&1
    true'
check "every record was sealed" test "$(ls "$work"/*.in | wc -l)" -eq "$cases"

# A Windows command line holds at most 32,767 characters: the host takes 100 records a run.
windows_host() {  # OUTPUT-SUFFIX REPORT [HOST-OPTIONS...]
    local suffix=$1 report=$2
    shift 2
    local names name chunk
    mapfile -t names < <(ls "$work/fields" | sed 's/\.json$//')
    : > "$work/$report"
    : > "$work/$report.err"
    for ((chunk = 0; chunk < ${#names[@]}; chunk += 100)); do
        local arguments=()
        for name in "${names[@]:chunk:100}"; do
            arguments+=("Z:$work/$name.in" "Z:$work/$name.$suffix")
        done
        VIZIZOVIVE_WINE_LOCALE=C.UTF-8 "$wine_run" "$host" "$@" "Z:$key" "${arguments[@]}" \
            2>> "$work/$report.err" | tr -d '\r' >> "$work/$report"
    done
}

windows_host windows with-936 --code-page 936
check "the host ran under code page 1252" grep -q "^host: ANSI code page 1252" "$work/with-936.err"
check "the host converted every record" test "$(wc -l < "$work/with-936")" -eq "$cases"
windows_host system without

same=0
differing=0
without_differing=0
for fields in "$work"/fields/*.json; do
    name=$(basename "$fields" .json)
    linux_result=$(sed -n 's/^result \([0-9]*\):.*/\1/p' "$work/$name.result")
    windows_result=$(sed -n "s|^Z:$work/$name.in \\([0-9]*\\)\$|\\1|p" "$work/with-936")
    system_result=$(sed -n "s|^Z:$work/$name.in \\([0-9]*\\)\$|\\1|p" "$work/without")
    if [ -n "$linux_result" ] && [ "$linux_result" = "$windows_result" ] &&
        { [ "$linux_result" != 0 ] || cmp -s "$work/$name.linux" "$work/$name.windows"; } &&
        { [ "$linux_result" = 0 ] || [ ! -e "$work/$name.windows" ]; }; then
        same=$((same + 1))
    else
        differing=$((differing + 1))
        echo "differs: $name (Linux ${linux_result:-none}, Windows ${windows_result:-none})"
        sed "s/^/  Linux: /" "$work/$name.result"
    fi
    if [ "$system_result" != "$linux_result" ] ||
        { [ "$linux_result" = 0 ] && ! cmp -s "$work/$name.linux" "$work/$name.system"; }; then
        without_differing=$((without_differing + 1))
    fi
done
echo "with 936 set: $same of $cases the same; without: $without_differing differ"
check "every record converts as on Linux with 936 set" test "$differing" -eq 0
check "some records differ under the system's 1252" test "$without_differing" -gt 0
finish
