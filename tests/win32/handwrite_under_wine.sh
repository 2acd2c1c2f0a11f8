#!/usr/bin/env bash
# HandWriteDll.dll under Wine, judged on the Linux side: a single opaque frame is re-saved with
# the same pixels (gifdiff), and a picture whose properties the platform's encoder cannot keep
# (frames, delays, loops, offsets, transparency), or that is no GIF, is left byte for byte.
set -uo pipefail
wine_run=$1
resave=$2
examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

resave_in_place() { "$wine_run" "$resave" "Z:$1" "Z:$1" > /dev/null 2>&1; }

cp "$examples/seal.gif" "$work/still.gif"
resave_in_place "$work/still.gif"
check "a still opaque GIF is re-saved" test $? -eq 0
check "with the same pixels" gifdiff "$examples/seal.gif" "$work/still.gif"
check "as a GIF" test "$(head -c 3 "$work/still.gif")" = "GIF"

gifsicle --comment "hidden comment" "$examples/seal.gif" > "$work/commented.gif"
printf 'APPENDED' >> "$work/commented.gif"
resave_in_place "$work/commented.gif"
check "a still GIF with a comment and trailing bytes is re-saved" test $? -eq 0
check "without the comment" test "$(grep -c "hidden comment" "$work/commented.gif")" -eq 0
check "without the trailing bytes" test "$(grep -c APPENDED "$work/commented.gif")" -eq 0
check "with the same pixels" gifdiff "$examples/seal.gif" "$work/commented.gif"

make_kept_case() {  # NAME GIFSICLE-ARGUMENTS...
    local name=$1
    shift
    gifsicle "$@" > "$work/$name.gif"
    cp "$work/$name.gif" "$work/$name.original"
    resave_in_place "$work/$name.gif"
    check "$name: the call reports that it did not re-save" test $? -ne 0
    check "$name: the file is left byte for byte" cmp -s "$work/$name.gif" "$work/$name.original"
}
make_kept_case animated --loopcount=3 --delay=10 "$examples/seal.gif" "$examples/seal.gif"
make_kept_case transparent --transparent 0 "$examples/seal.gif"
make_kept_case delayed --delay=25 "$examples/seal.gif"
make_kept_case offset --logical-screen 60x60 --position 5,7 "$examples/seal.gif"

printf 'not a picture' > "$work/text.gif"
resave_in_place "$work/text.gif"
check "a text is not re-saved" test $? -ne 0
check "and stays as it was" test "$(cat "$work/text.gif")" = "not a picture"
check "nothing is left beside the pictures" test -z "$(find "$work" -name '*.~hw*')"

finish
