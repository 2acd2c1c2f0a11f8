#!/usr/bin/env bash
# The vizizovive command on the examples: seal, convert, show and open, their errors, and the
# round trip from a producer's files to the merge data.
set -uo pipefail

vizizovive=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(json_checked "$vizizovive" "$work")
use_own_examples "$work"

status_of() { "$@" > "$work/stdout" 2> "$work/stderr"; echo $?; }

# The example input is what seal makes of the example files, byte for byte.
"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" --line-length 76 \
    -o "$work/input.txt" > /dev/null
check "seal reproduces examples/input.txt" cmp -s "$work/input.txt" "$examples/input.txt"
check "seal breaks the text into CR LF lines of 76" \
    test "$(head -n 1 "$work/input.txt" | tr -d '\r' | wc -c)" -eq 77

# convert: result 0 and its meaning on standard error, nothing on standard output; with -q
# nothing at all; with -v the trace too.
check "convert exits 0" test "$(status_of "$vizizovive" convert "$examples/input.txt" \
    "$work/out.txt" --key "$examples/demo.key")" -eq 0
check "convert prints the result on standard error" \
    grep -qx "result 0: the output file has been written" "$work/stderr"
check "and nothing on standard output" test ! -s "$work/stdout"
status_of "$vizizovive" convert -q "$examples/input.txt" "$work/out.txt" \
    --key "$examples/demo.key" > /dev/null
check "convert -q prints nothing when it succeeds" test ! -s "$work/stdout" -a ! -s "$work/stderr"
status_of "$vizizovive" convert -v "$examples/input.txt" "$work/out.txt" \
    --key "$examples/demo.key" > /dev/null
check "convert -v traces to standard error" grep -qx "Convert...End..." "$work/stderr"

# show: the fifteen elements, the picture written out with the same pixels.
check "show exits 0" test "$(status_of "$vizizovive" show "$work/out.txt" \
    --image-out "$work/seal.gif")" -eq 0
check "show prints fifteen elements and the picture's verdict" \
    test "$(wc -l < "$work/stdout")" -eq 16
check "show says the picture is a clean GIF" \
    grep -qx "picture: a clean GIF, as HandWriteDll re-saves it" "$work/stdout"
check "show prints the GBK seal name as UTF-8" grep -q "^sealname: 测试印章$" "$work/stdout"
check "show shortens long values" grep -q "^signatureinfo: <.*(12290 bytes)$" "$work/stdout"
check "the re-saved picture shows what the example shows" \
    gifdiff "$examples/seal.gif" "$work/seal.gif"
check "show --json is JSON with the element names" test "$(status_of "$vizizovive" show \
    "$work/out.txt" --json)" -eq 0
check "show --json is keyed by element name" jq -e '.elements.computername and .elements.serial' \
    "$work/stdout"

# open: the fields of the example, and the problems of a record made with another key.
check "open exits 0 on the example" test "$(status_of "$vizizovive" open \
    "$examples/input.txt" --key "$examples/demo.key")" -eq 0
check "open lists 21 fields" test "$(wc -l < "$work/stdout")" -eq 21
check "open describes the picture" grep -q \
    "picture: 1349 bytes, GIF89a, 48 x 48; re-saved by HandWriteDll to [0-9]* bytes" "$work/stdout"

# Pictures that HandWriteDll does not re-save are embedded unchanged, and open and show say so.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10hidden' > "$work/picture.png"
"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$work/picture.png" --signature "$examples/signature.bin" -o "$work/png.txt" \
    > /dev/null 2>&1
"$vizizovive" open "$work/png.txt" --key "$examples/demo.key" > "$work/png-open.txt"
check "open says a PNG is embedded unchanged" \
    grep -q "warning: field 20 (bs64sealdata): the picture is embedded unchanged, .*a PNG, not a GIF" \
    "$work/png-open.txt"
"$vizizovive" convert "$work/png.txt" "$work/png-out.txt" --key "$examples/demo.key" > /dev/null
"$vizizovive" show "$work/png-out.txt" > "$work/png-show.txt"
check "show says so of the output" \
    grep -qx "picture: embedded unchanged: a PNG, not a GIF" "$work/png-show.txt"
head -c 360 /dev/zero > "$work/zero.key"
check "open with another key exits 1" test "$(status_of "$vizizovive" open \
    "$examples/input.txt" --key "$work/zero.key")" -eq 1
check "open with another key names result 104" grep -q "^problem: result 104" "$work/stdout"

# A failing conversion: exit 1, its code, and the former output left alone.
echo "former" > "$work/kept.txt"
check "convert with another key exits 1" test "$(status_of "$vizizovive" convert \
    "$examples/input.txt" "$work/kept.txt" --key "$work/zero.key")" -eq 1
check "convert names result 104" grep -q "^result 104: " "$work/stderr"
check "the former output stays" test "$(cat "$work/kept.txt")" = "former"

# Usage errors: the error, then the usage of the command it belongs to, and exit status 2.
for arguments in "" "convert" "convert only-one" "seal --key x" "frobnicate" "show"; do
    # shellcheck disable=SC2086
    code=$(status_of "$vizizovive" $arguments)
    set -- $arguments
    command=${1:-}
    [ "$command" = frobnicate ] && command=""
    check "'$arguments' is a usage error" test "$code" -eq 2
    check "'$arguments' says so first" grep -q "^vizizovive${command:+ $command}: " \
        <(head -n 1 "$work/stderr")
    check "'$arguments' shows its usage" grep -qx \
        "Usage: vizizovive${command:+ $command} \[OPTIONS\].*" <(sed -n 2p "$work/stderr")
done
for subcommand in convert seal show open batch; do
    check "$subcommand --help" test "$(status_of "$vizizovive" "$subcommand" --help)" -eq 0
    check "$subcommand --help shows usage" grep -q "^Usage:" "$work/stdout"
done

# Producer-side refusals: payload fields in the fields file, a separator inside a field.
echo '{"17": "x"}' > "$work/bad-fields.json"
check "seal refuses field 17 in the fields file" test "$(status_of "$vizizovive" seal \
    --key "$examples/demo.key" --fields "$work/bad-fields.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o "$work/x.txt")" -eq 1
echo '[{"hex": "41A1F642"}]' > "$work/sep-fields.json"
check "seal refuses a separator inside a field" test "$(status_of "$vizizovive" seal \
    --key "$examples/demo.key" --fields "$work/sep-fields.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o "$work/x.txt")" -eq 1
check "seal wrote nothing when it refused" test ! -e "$work/x.txt"

# Round trip: arbitrary bytes in, the same bytes out of show.
printf '{"0": "a&b<c>", "19": {"hex": "01FF10"}, "25": "beyond field 20"}' > "$work/f.json"
head -c 3000 /dev/urandom > "$work/picture.bin"
"$vizizovive" seal --key "$examples/demo.key" --fields "$work/f.json" --image "$work/picture.bin" \
    --signature "$examples/signature.bin" -o "$work/rt-input.txt" > /dev/null
"$vizizovive" convert "$work/rt-input.txt" "$work/rt-out.txt" --key "$examples/demo.key" \
    > /dev/null 2>&1
"$vizizovive" show "$work/rt-out.txt" --image-out "$work/rt-picture.bin" > "$work/rt-show" 2>&1
check "round trip keeps the picture bytes" cmp -s "$work/picture.bin" "$work/rt-picture.bin"
# show --xml: a real XML parser reads the document, with the texts show --json gives.
"$vizizovive" show "$work/rt-out.txt" --xml > "$work/rt.xml"
"$vizizovive" show "$work/rt-out.txt" --json > "$work/rt.json"
check "show --xml parses and holds show --json's texts" python3 - "$work/rt.xml" "$work/rt.json" <<'COMPARE'
import json, sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
texts = json.load(open(sys.argv[2], encoding="utf-8"))["elements"]
elements = {child.tag: child.text or "" for child in root}
assert root.tag == "sealinfo" and len(elements) == len(root) > 10, elements
for name, text in elements.items():
    assert texts[name] == text, (name, texts[name], text)
COMPARE
# open gives back the payloads as seal took them, to files or to standard output.
"$vizizovive" open "$work/rt-input.txt" --key "$examples/demo.key" -q \
    --image-out "$work/open-picture.bin" --signature-out "$work/open-signature.bin" 2> /dev/null
check "open --image-out gives back the picture seal took" \
    cmp -s "$work/picture.bin" "$work/open-picture.bin"
check "open --signature-out gives back the signature seal took" \
    cmp -s "$examples/signature.bin" "$work/open-signature.bin"
check "open --signature-out - writes it to standard output" bash -c "'$vizizovive' open \
    '$work/rt-input.txt' --key '$examples/demo.key' --signature-out - 2> /dev/null |
    cmp -s - '$examples/signature.bin'"
check "open --image-out onto its input is refused" test "$(status_of "$vizizovive" open \
    "$work/rt-input.txt" --key "$examples/demo.key" --image-out "$work/rt-input.txt")" -eq 2
check "round trip keeps markup in a name" grep -q "^sealname: a&b<c>$" "$work/rt-show"
check "round trip encodes the certificate bytes" grep -q "^bs64certname: Af8Q$" "$work/rt-show"

# batch: a folder with a nested one and one bad input, then a list file.
mkdir -p "$work/batch/in/nested" "$work/batch/out"
for name in one two three; do cp "$examples/input.txt" "$work/batch/in/$name.txt"; done
cp "$examples/input.txt" "$work/batch/in/nested/four.txt"
echo "not a record" > "$work/batch/in/nested/bad.txt"
check "batch with a failing input exits 1" test "$(status_of "$vizizovive" batch \
    "$work/batch/in" -o "$work/batch/out" --key "$examples/demo.key" -j 2 --progress lines)" -eq 1
check "batch keeps the relative names" cmp -s "$work/batch/out/nested/four.txt" "$work/out.txt"
check "batch counts the results" grep -qE "^0 +4 +the output file has been written" "$work/stderr"
check "batch lists the failed input" grep -q "^    .*nested/bad.txt$" "$work/stderr"
check "batch's summary is a report: standard output stays empty" test ! -s "$work/stdout"
check "batch writes nothing for the failed input" test ! -e "$work/batch/out/nested/bad.txt"
check "batch shows progress lines off a terminal" \
    grep -qE "^progress: 5/5: 4 converted, 1 failed, [0-9.]+ s elapsed$" "$work/stderr"
check "batch -q prints the summary when an input failed" test "$(status_of "$vizizovive" batch \
    "$work/batch/in" -o "$work/batch/out-q" --key "$examples/demo.key" -q)" -eq 1 -a -s "$work/stderr"
rm "$work/batch/in/nested/bad.txt"
check "batch -q prints nothing when all converted" test "$(status_of "$vizizovive" batch \
    "$work/batch/in" -o "$work/batch/out-q2" --key "$examples/demo.key" -q)" -eq 0 -a \
    ! -s "$work/stdout" -a ! -s "$work/stderr"
check "batch of good inputs exits 0" test "$(status_of "$vizizovive" batch "$work/batch/in" \
    -o "$work/batch/out2" --key "$examples/demo.key" --progress none)" -eq 0
(cd "$work/batch/in" && printf 'one.txt\r\nnested/four.txt\n\n' > "$work/batch/list.txt")
check "batch --list exits 0" test "$(cd "$work/batch/in" && status_of "$vizizovive" batch \
    --list "$work/batch/list.txt" -o "$work/batch/out3" --key "$examples/demo.key")" -eq 0
check "batch --list converts what it names" test -f "$work/batch/out3/nested/four.txt"
check "batch without inputs is a usage error" test "$(status_of "$vizizovive" batch \
    -o "$work/batch/out4")" -eq 2

check "every --json output validates against its schema" json_outputs_valid "$work"
finish
