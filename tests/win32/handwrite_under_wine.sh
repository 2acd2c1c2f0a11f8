#!/usr/bin/env bash
# HandWriteDll.dll under Wine against the Linux HandWriteDll, both on the same giflib: every
# kind of GIF (still, animated, looping, delayed, transparent, offset, interlaced, disposing,
# and one laden with a comment, an unknown application block, XMP and bytes after the trailer)
# is re-saved to byte-identical files, with the same frames as the original (gifdiff) and
# nothing hidden left; a text is left as it was.
#
#   handwrite_under_wine.sh WINE-RUN WINDOWS-RESAVE LINUX-RESAVE EXAMPLES
set -uo pipefail
wine_run=$1
windows_resave=$2
linux_resave=$3
examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

seal=$examples/seal.gif
make_case() {  # NAME GIFSICLE-ARGUMENTS...
    local name=$1
    shift
    gifsicle "$@" > "$work/$name.gif"
}
make_case still "$seal"
make_case animated --loopcount=3 --delay=10 "$seal" --delay=40 "$seal"
make_case delayed --delay=25 "$seal"
make_case transparent --transparent 0 "$seal"
make_case offset --logical-screen 60x60 --position 5,7 "$seal"
make_case interlaced --interlace "$seal"
make_case disposing --disposal=background --delay=5 "$seal" --disposal=previous "$seal"
make_case laden --comment "HIDDEN COMMENT" --app-extension "UNKNOWNAPP1" "HIDDEN APPDATA" \
    --app-extension "XMP DataXMP" "HIDDEN XMP" "$seal"
printf 'HIDDEN TRAILER' >> "$work/laden.gif"

for source in "$work"/*.gif; do
    name=$(basename "$source" .gif)
    cp "$source" "$work/$name.windows"
    cp "$source" "$work/$name.linux"
    "$wine_run" "$windows_resave" "Z:$work/$name.windows" "Z:$work/$name.windows" \
        > /dev/null 2>&1
    check "$name: Windows re-saves it" test $? -eq 0
    "$linux_resave" "$work/$name.linux" "$work/$name.linux" > /dev/null 2>&1
    check "$name: Linux re-saves it" test $? -eq 0
    check "$name: byte-identical on both" cmp -s "$work/$name.windows" "$work/$name.linux"
    check "$name: the same frames as the original" gifdiff "$source" "$work/$name.windows"
    check "$name: nothing hidden survives" bash -c "! grep -q HIDDEN '$work/$name.windows'"
done

printf 'not a picture' > "$work/text.bin"
"$wine_run" "$windows_resave" "Z:$work/text.bin" "Z:$work/text.bin" > /dev/null 2>&1
check "a text is not re-saved" test $? -ne 0
check "and stays as it was" test "$(cat "$work/text.bin")" = "not a picture"
check "nothing is left beside the pictures" test -z "$(find "$work" -name '*.~hw*')"

finish
