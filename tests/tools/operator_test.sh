#!/usr/bin/env bash
# The command as operators use it: no file it reads is ever written over, a batch that cannot
# write says so once before any conversion, an interrupted batch is finished with
# --skip-existing, '-' is a pipe on every command, find -print0 lists, the manual pages and the
# completion, and show on an output that is not well-formed XML.
set -uo pipefail

vizizovive=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
other=vzvop$$
cleanup() {
    umount "$work/ro" "$work/full" "$work/full-tmp" 2> /dev/null
    userdel "$other" > /dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(json_checked "$vizizovive" "$work")
use_own_examples "$work"
key=$examples/demo.key
export VIZIZOVIVE_KEY_FILE=$key

status_of() { "$@" > "$work/stdout" 2> "$work/stderr"; echo $?; }
says() { grep -q "$1" "$work/stderr"; }

# Every file a command reads, against every file it writes: exit 2 and the file as it was.
cp "$examples/seal.gif" "$work/s2.gif"
cp "$examples/fields.json" "$work/f2.json"
cp "$key" "$work/k2.key"
"$vizizovive" convert "$examples/input.txt" "$work/o.txt" > /dev/null
cp "$work/o.txt" "$work/o-before.txt"
seal() {
    "$vizizovive" seal --fields "$examples/fields.json" --image "$examples/seal.gif" \
        --signature "$examples/signature.bin" "$@"
}
refused_unchanged() {  # NAME FILE COPY COMMAND...
    local name=$1 file=$2 copy=$3
    shift 3
    cp "$file" "$work/copy-before"
    check "$name is refused with exit 2" test "$(status_of "$@")" -eq 2
    check "$name says which file" says "nothing was written"
    check "$name leaves the file as it was" cmp -s "$file" "$copy"
}
refused_unchanged "convert to the key file" "$work/k2.key" "$key" \
    "$vizizovive" convert "$examples/input.txt" "$work/k2.key" --key "$work/k2.key"
cp "$examples/input.txt" "$work/only-copy.txt"
refused_unchanged "convert - onto the file on standard input" "$work/only-copy.txt" \
    "$examples/input.txt" bash -c "'$vizizovive' convert - '$work/only-copy.txt' < '$work/only-copy.txt'"
refused_unchanged "seal -o the --image" "$work/s2.gif" "$examples/seal.gif" \
    "$vizizovive" seal --fields "$examples/fields.json" --image "$work/s2.gif" \
    --signature "$examples/signature.bin" -o "$work/s2.gif"
refused_unchanged "seal -o the --fields" "$work/f2.json" "$examples/fields.json" \
    "$vizizovive" seal --fields "$work/f2.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o "$work/f2.json"
refused_unchanged "seal -o the --key" "$work/k2.key" "$key" seal -o "$work/k2.key" \
    --key "$work/k2.key"
ln -s o.txt "$work/o-link.txt"
refused_unchanged "show --image-out the shown file (through a link)" "$work/o.txt" \
    "$work/o-before.txt" "$vizizovive" show "$work/o.txt" --image-out "$work/o-link.txt"

# An output folder that cannot be written stops the batch before any conversion, with its
# cause on one line.
mkdir -p "$work/recs/sub"
for i in $(seq -w 1 100); do cp "$examples/input.txt" "$work/recs/sub/record $i.txt"; done
refuse_folder() {  # NAME CAUSE FOLDER [RUNNER...]
    local name=$1 cause=$2 folder=$3
    shift 3
    check "batch into $name exits 2" \
        test "$(status_of "$@" "$vizizovive" batch "$work/recs" -o "$folder" --progress none)" -eq 2
    check "batch into $name says $cause" says "$cause"
    check "batch into $name says it once" test "$(wc -l < "$work/stderr")" -eq 1
    check "batch into $name converts nothing" test ! -s "$work/stdout"
}
mkdir "$work/ro"
mount --bind "$work/ro" "$work/ro" && mount -o remount,ro,bind "$work/ro"
refuse_folder "a read-only mount" "Read-only file system" "$work/ro/out"
touch "$work/a-file"
refuse_folder "a regular file" "is not a folder" "$work/a-file"
if useradd --no-create-home --user-group --shell /usr/sbin/nologin "$other" 2> /dev/null; then
    chmod 755 "$work" "$work/recs" "$work/recs/sub" "$examples"
    chmod 644 "$work"/recs/sub/*
    mkdir -m 1777 "$work/shared-tmp"
    install -m 0600 -o "$other" -g "$other" "$key" "$work/other.key"
    mkdir -m 555 "$work/closed"
    TMPDIR=$work/shared-tmp VIZIZOVIVE_KEY_FILE=$work/other.key \
        refuse_folder "a folder under a mode-555 parent (another user)" "Permission denied" \
        "$work/closed/out" runuser -u "$other" --
else
    echo "FAILED: no unprivileged user could be made (useradd)"
    failures=$((failures + 1))
fi

# A disk that fills during the batch: the same cause 20 times in a row stops it, said once.
mkdir "$work/full" "$work/full-tmp"
mount -t tmpfs -o size=160k tmpfs "$work/full"
check "a batch onto a disk that fills exits 1" test "$(status_of "$vizizovive" batch "$work/recs" \
    -o "$work/full/out" -j 1 --progress none)" -eq 1
check "it stops after 20 failures in a row, with their cause once" \
    grep -q '^stopped: the last inputs failed one after another with "No space left on device"' \
    "$work/stderr"
check "and leaves the rest unconverted" grep -qE "; [0-9]+ inputs not converted; run the same" \
    "$work/stderr"
check "no failure line repeats the meaning's key hint" bash -c "! grep -q 'key file' '$work/stderr'"

# A temporary folder that is full: the hint names TMPDIR, and the key is not blamed.
mount -t tmpfs -o size=8k tmpfs "$work/full-tmp"
head -c 8192 /dev/zero > "$work/full-tmp/filler" 2> /dev/null
check "a full temporary folder gives 404" test "$(TMPDIR=$work/full-tmp status_of "$vizizovive" \
    convert "$examples/input.txt" "$work/t.txt")" -eq 1
check "whose hint names TMPDIR" grep -q "result 404: .*TMPDIR names another" "$work/stderr"
check "and does not blame the key" bash -c "! grep -q 'key' '$work/stderr'"

# --dry-run writes nothing; an interrupted batch is finished with --skip-existing, whose
# outputs are those of single conversions and whose first outputs are not written again.
check "batch --dry-run exits 0" \
    test "$(status_of "$vizizovive" batch "$work/recs" -o "$work/out" --dry-run)" -eq 0
check "batch --dry-run lists what it would convert" grep -q "^convert .*record 001.txt" \
    "$work/stdout"
check "batch --dry-run writes nothing" test ! -e "$work/out"
check "batch --dry-run needs no key" test "$(status_of env -u VIZIZOVIVE_KEY_FILE "$vizizovive" \
    batch "$work/recs" -o "$work/out" --dry-run)" -eq 0
"$vizizovive" batch "$work/recs" -o "$work/out" -j 1 --progress none > "$work/first.txt" 2>&1 &
batch=$!
# The whole batch takes well under a tenth of a second: the outputs are counted without a
# process of their own, every few milliseconds, so that the interrupt comes while inputs are
# still to do.
shopt -s nullglob
for _ in $(seq 1 5000); do
    made=("$work"/out/sub/*)
    [ "${#made[@]}" -ge 10 ] && break
    sleep 0.002
done
shopt -u nullglob
kill -INT "$batch"
wait "$batch"
check "the interrupted batch exits 130" test $? -eq 130
check "its summary says how to finish" grep -q "run the same batch again with --skip-existing" \
    "$work/first.txt"
first=$(find "$work/out" -type f | wc -l)
check "the interrupted batch left outputs and inputs to do" test "$first" -ge 10 -a "$first" -lt 100
# Two of them are no whole output: base64 of a text that is not merge data, and an output cut
# short where its base64 still decodes.
mapfile -t damaged < <(find "$work/out" -type f | sort | head -n 2)
printf 'a text that is not merge data' | base64 -w 0 > "${damaged[0]}"
head -c 400 "$work/o.txt" > "${damaged[1]}"
find "$work/out" -type f -printf '%i %T@ %p\n' | sort > "$work/first-files.txt"
check "a dry run over the interrupted batch counts the outputs it would replace" bash -c \
    "'$vizizovive' batch '$work/recs' -o '$work/out' --dry-run | grep -q \
    '^dry run: 100 inputs to convert ($first of them over an existing output, which would be replaced)'"
check "the batch run again with --skip-existing exits 0" \
    test "$(status_of "$vizizovive" batch "$work/recs" -o "$work/out" --skip-existing \
        --progress none)" -eq 0
check "it keeps the whole outputs and converts the rest and the damaged ones" \
    grep -q "^100 inputs: $((100 - first + 2)) converted, 0 failed, $((first - 2)) kept" \
    "$work/stderr"
check "no whole output of the first run is written again" bash -c "find '$work/out' -type f \
    -printf '%i %T@ %p\n' | sort | grep -F -x -f '$work/first-files.txt' | wc -l |
    grep -qx $((first - 2))"
whole=0
for output in "$work"/out/sub/*; do cmp -s "$output" "$work/o.txt" && whole=$((whole + 1)); done
check "every output is byte-identical to a single conversion" test "$whole" -eq 100

# '-' is standard input and standard output.
check "convert - - through pipes" bash -c "'$vizizovive' convert - - < '$examples/input.txt' \
    2> /dev/null | cmp -s - '$work/o.txt'"
seal -o - 2> /dev/null > "$work/sealed-pipe.txt"
check "seal -o - writes the input file to standard output" \
    bash -c "'$vizizovive' convert '$work/sealed-pipe.txt' '$work/sealed-pipe.out' > /dev/null"
check "seal --fields - reads standard input" bash -c "'$vizizovive' seal --fields - \
    --image '$examples/seal.gif' --signature '$examples/signature.bin' -o '$work/f.txt' \
    < '$examples/fields.json' > /dev/null"
check "two standard inputs are refused" test "$(status_of seal --fields - --image - -o \
    "$work/two.txt" < /dev/null)" -eq 2
echo '{"0": ' > "$work/broken.json"
check "a --fields file that is not JSON is one plain line" test "$(status_of "$vizizovive" seal \
    --fields "$work/broken.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o "$work/b.txt")" -eq 1
check "that line names the file and the place" says "fields file \".*broken.json\": not JSON: .*line"
check "that line carries no library tag" bash -c "! grep -q 'json.exception' '$work/stderr'"

# A list from find -print0, with a Chinese name and a space in it.
mkdir -p "$work/财务"
cp "$examples/input.txt" "$work/财务/记录 1.txt"
check "batch --list - -0 takes a find -print0 list" test "$(cd "$work" && find 财务 -type f \
    -print0 | status_of "$vizizovive" batch --list - -0 -o "$work/out0" --progress none)" -eq 0
check "and writes the listed input's output" cmp -s "$work/out0/财务/记录 1.txt" "$work/o.txt"
check "a NUL in a list read by lines is refused" test "$(cd "$work" && find 财务 -type f \
    -print0 | status_of "$vizizovive" batch --list - -o "$work/outL" --progress none)" -eq 2
check "and the message names -0" says "needs -0"
check "--exclude takes a folder's name" test "$(status_of "$vizizovive" batch "$work/recs" \
    -o "$work/out-ex" --exclude sub --progress none)" -eq 1
check "which leaves no input" grep -q "no inputs to convert" "$work/stderr"
check "a filter that matches nothing is said" test "$(status_of "$vizizovive" batch \
    "$work/recs" -o "$work/out-none" --exclude nothing-like-this --dry-run)" -eq 0
check "with a warning" says "warning: --exclude 'nothing-like-this' matches no input"

# The manual pages and the completion.
for page in "" -convert -batch -show -open -seal; do
    "$vizizovive" man "${page#-}" > "$work/page.1"
    MANWIDTH=80 man -l "$work/page.1" > "$work/page.txt" 2> /dev/null
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
        check "vizizovive$page(1) has $section" grep -q "^$section" "$work/page.txt"
    done
    check "vizizovive$page(1) stays within the margin" \
        test "$(awk '{ print length }' "$work/page.txt" | sort -n | tail -1)" -le 80
done
"$vizizovive" completion > "$work/completion.bash"
check "the completion completes 'ba' to batch" bash -c "source '$work/completion.bash'; \
    COMP_WORDS=(vizizovive ba); COMP_CWORD=1; _vizizovive; [ \"\${COMPREPLY[*]}\" = batch ]"
check "and a command's options" bash -c "source '$work/completion.bash'; \
    COMP_WORDS=(vizizovive batch --skip); COMP_CWORD=2; _vizizovive; \
    [ \"\${COMPREPLY[*]}\" = --skip-existing ]"

# show reads an output whose commitinfo holds 0xA1 and "<", which XML does not allow.
cat > "$work/lead.json" << 'FIELDS'
{"0": "seal", "2": {"hex": "A13C2F61"}, "9": "1"}
FIELDS
seal -o "$work/lead.txt" --fields "$work/lead.json" > /dev/null 2>&1 ||
    "$vizizovive" seal --fields "$work/lead.json" --image "$examples/seal.gif" \
        --signature "$examples/signature.bin" -o "$work/lead.txt" > /dev/null
"$vizizovive" convert "$work/lead.txt" "$work/lead-out.txt" > /dev/null
check "show --json reads it" test "$(status_of "$vizizovive" show "$work/lead-out.txt" \
    --json)" -eq 0
check "with a commitinfo string among the elements" \
    bash -c "jq -e '.elements.commitinfo | type == \"string\"' '$work/stdout' > /dev/null"
check "and the bytes whole" bash -c "jq -r '.raw_base64.commitinfo' '$work/stdout' | base64 -d \
    | head -c 4 | cmp -s - <(printf '\xa1</a')"
check "and says once that it read the layout" test "$(grep -c 'sealinfo layout' "$work/stderr")" -eq 1

check "every --json output validates against its schema" json_outputs_valid "$work"
finish
