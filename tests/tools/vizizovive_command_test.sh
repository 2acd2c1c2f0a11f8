#!/usr/bin/env bash
# The vizizovive command on the examples: seal, convert, show and open, their errors, and the
# round trip from a producer's files to the merge data.
set -uo pipefail

vizizovive=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

check() {  # check NAME COMMAND... : the command must succeed
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failures=$((failures + 1))
    fi
}

status_of() { "$@" > "$work/stdout" 2> "$work/stderr"; echo $?; }

# The example input is what seal makes of the example files, byte for byte.
"$vizizovive" seal --key "$examples/demo.key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" --line-length 76 \
    -o "$work/input.txt" > /dev/null
check "seal reproduces examples/input.txt" cmp -s "$work/input.txt" "$examples/input.txt"
check "seal breaks the text into CR LF lines of 76" \
    test "$(head -n 1 "$work/input.txt" | tr -d '\r' | wc -c)" -eq 77

# convert: result 0, its meaning on standard output, the trace on standard error.
check "convert exits 0" test "$(status_of "$vizizovive" convert "$examples/input.txt" \
    "$work/out.txt" --key "$examples/demo.key")" -eq 0
check "convert prints the result" grep -qx "result 0: the output file has been written" \
    "$work/stdout"
check "convert traces to standard error" grep -qx "Convert...End..." "$work/stderr"

# show: the fifteen elements, the picture written out with the same pixels.
check "show exits 0" test "$(status_of "$vizizovive" show "$work/out.txt" \
    --image-out "$work/seal.gif")" -eq 0
check "show prints fifteen elements" test "$(wc -l < "$work/stdout")" -eq 15
check "show prints the GBK seal name as UTF-8" grep -q "^sealname: 测试印章$" "$work/stdout"
check "show shortens long values" grep -q "^signatureinfo: <.*(12290 bytes)$" "$work/stdout"
check "the re-saved picture shows what the example shows" \
    gifdiff "$examples/seal.gif" "$work/seal.gif"
check "show --json is JSON with the element names" test "$(status_of "$vizizovive" show \
    "$work/out.txt" --json)" -eq 0
check "show --json names computername" grep -q '"name": "computername"' "$work/stdout"

# open: the fields of the example, and the problems of a record made with another key.
check "open exits 0 on the example" test "$(status_of "$vizizovive" open \
    "$examples/input.txt" --key "$examples/demo.key")" -eq 0
check "open lists 21 fields" test "$(wc -l < "$work/stdout")" -eq 21
check "open describes the picture" grep -q "picture: 1349 bytes, GIF89a, 48 x 48" "$work/stdout"
head -c 360 /dev/zero > "$work/zero.key"
check "open with another key exits 1" test "$(status_of "$vizizovive" open \
    "$examples/input.txt" --key "$work/zero.key")" -eq 1
check "open with another key names result 104" grep -q "^problem: result 104" "$work/stdout"

# A failing conversion: exit 1, its code, and the former output left alone.
echo "former" > "$work/kept.txt"
check "convert with another key exits 1" test "$(status_of "$vizizovive" convert \
    "$examples/input.txt" "$work/kept.txt" --key "$work/zero.key")" -eq 1
check "convert names result 104" grep -q "^result 104: " "$work/stdout"
check "the former output stays" test "$(cat "$work/kept.txt")" = "former"

# Usage errors: one line on standard error and exit status 2.
for arguments in "" "convert" "convert only-one" "seal --key x" "frobnicate" "show"; do
    # shellcheck disable=SC2086
    code=$(status_of "$vizizovive" $arguments)
    check "'$arguments' is a usage error" test "$code" -eq 2
    check "'$arguments' says so in one line" test "$(wc -l < "$work/stderr")" -eq 1
done
for subcommand in convert seal show open; do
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
check "round trip keeps markup in a name" grep -q "^sealname: a&b<c>$" "$work/rt-show"
check "round trip encodes the certificate bytes" grep -q "^bs64certname: Af8Q$" "$work/rt-show"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
