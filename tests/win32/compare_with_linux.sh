#!/usr/bin/env bash
# VIZizoVive.dll, loaded by a Windows host under Wine, against the Linux build on the same
# inputs: the same result codes, byte-identical outputs, the same fixed trace lines in the same
# order. The pictures are random bytes (which both re-savers leave as they are) and GIFs of
# several kinds (which both re-save with the same giflib code).
set -uo pipefail
wine_run=$1
host=$2
vizizovive=$(realpath "$3")
examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$examples/demo.key

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

seal() {  # NAME IMAGE SIGNATURE [SEAL-OPTIONS...]
    local name=$1 image=$2 signature=$3
    shift 3
    "$vizizovive" seal --key "${SEAL_KEY:-$key}" --fields "$examples/fields.json" \
        --image "$image" --signature "$signature" -o "$work/$name.in" "$@" > /dev/null 2>&1
}

head -c 30000 /dev/urandom > "$work/picture.bin"
: > "$work/empty.bin"
head -c 6144 /dev/urandom > "$work/full-signature.bin"
head -c 6145 /dev/urandom > "$work/long-signature.bin"
head -c 360 /dev/zero > "$work/other.key"

# GIF pictures of several kinds: both re-savers run the same giflib code.
gifsicle --loopcount=2 --delay=10 "$examples/seal.gif" --delay=30 --transparent 0 \
    "$examples/seal.gif" > "$work/animated.gif"
gifsicle --logical-screen 60x60 --position 4,6 --interlace "$examples/seal.gif" \
    > "$work/offset.gif"
gifsicle --comment "HIDDEN COMMENT" --app-extension "UNKNOWNAPP1" "HIDDEN APPDATA" \
    "$examples/seal.gif" > "$work/laden.gif"
printf 'HIDDEN TRAILER' >> "$work/laden.gif"

# fields.json names the seal in GBK text, so every case carries double-byte text.
cases=(ok lines full-signature empty-image empty-signature long-signature other-key
       not-base64 missing gif-still gif-animated gif-offset gif-laden)
seal ok "$work/picture.bin" "$examples/signature.bin"
seal lines "$work/picture.bin" "$examples/signature.bin" --line-length 64
seal full-signature "$work/picture.bin" "$work/full-signature.bin"
seal empty-image "$work/empty.bin" "$examples/signature.bin"
seal empty-signature "$work/picture.bin" "$work/empty.bin"
seal long-signature "$work/picture.bin" "$work/long-signature.bin"
SEAL_KEY=$work/other.key seal other-key "$work/picture.bin" "$examples/signature.bin"
seal gif-still "$examples/seal.gif" "$examples/signature.bin"
seal gif-animated "$work/animated.gif" "$examples/signature.bin"
seal gif-offset "$work/offset.gif" "$examples/signature.bin"
seal gif-laden "$work/laden.gif" "$examples/signature.bin"
printf 'this is not base64!' > "$work/not-base64.in"
# "missing" has no input file at all.

# Linux: each case on its own, its result and its trace.
for name in "${cases[@]}"; do
    # The result as JSON on standard output, the trace alone on standard error.
    "$vizizovive" convert -v --json "$work/$name.in" "$work/$name.linux" --key "$key" \
        > "$work/$name.result" 2> "$work/$name.linux-trace"
done

# Windows: one host process converts them all in turn.
arguments=()
for name in "${cases[@]}"; do
    arguments+=("Z:$work/$name.in" "Z:$work/$name.windows")
done
WINEDEBUG=-all,+debugstr "$wine_run" "$host" "Z:$key" "${arguments[@]}" \
    > "$work/host.crlf" 2> "$work/host.err"
tr -d '\r' < "$work/host.crlf" > "$work/host.out"
check "the host ran" test "$(wc -l < "$work/host.out")" -eq "${#cases[@]}"

# Each debugger line is 'warn:debugstr:OutputDebugStringA "TEXT"'; conversions start at "=…>".
sed -n 's/.*OutputDebugStringA "\(.*\)"$/\1/p' "$work/host.err" > "$work/windows-trace"
csplit -s -z -f "$work/windows-trace." "$work/windows-trace" '/^==========================================>$/' '{*}'

index=0
for name in "${cases[@]}"; do
    linux_result=$(jq -r .result "$work/$name.result" 2> /dev/null)
    windows_result=$(sed -n "s|^Z:$work/$name.in \\([0-9]*\\)\$|\\1|p" "$work/host.out")
    check "$name: result $linux_result on both" test "$linux_result" = "$windows_result"
    if [ "$linux_result" = 0 ]; then
        check "$name: byte-identical output" cmp -s "$work/$name.linux" "$work/$name.windows"
        "$vizizovive" show "$work/$name.windows" --image-out "$work/$name.picture" \
            > /dev/null 2>&1
        check "$name: nothing hidden in the embedded picture" \
            bash -c "! grep -q HIDDEN '$work/$name.picture'"
    else
        check "$name: no output on Windows" test ! -e "$work/$name.windows"
    fi
    windows_trace=$(printf '%s/windows-trace.%02d' "$work" "$index")
    # The fixed lines must match; a 404's description is the platform's own wording.
    if [ "$linux_result" = 404 ]; then
        check "$name: same first line" test "$(head -n 1 "$work/$name.linux-trace")" = \
            "$(head -n 1 "$windows_trace")"
        check "$name: both describe the error" test "$(wc -l < "$windows_trace")" -eq \
            "$(wc -l < "$work/$name.linux-trace")"
    else
        check "$name: same trace lines" cmp -s "$work/$name.linux-trace" "$windows_trace"
    fi
    index=$((index + 1))
done

finish
