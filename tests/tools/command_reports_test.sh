#!/usr/bin/env bash
# What the command tells people and scripts: why a conversion failed, JSON that jq can use,
# the producer's texts in the record's code page, batch's filters and reports, help and man.
set -uo pipefail

vizizovive=$(realpath "$1")
examples=$(realpath "$2")
man_folder=$(dirname "$vizizovive")/man
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
key=$examples/demo.key
unset VIZIZOVIVE_KEY_FILE

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(json_checked "$vizizovive" "$work")
use_own_examples "$work"

status_of() { "$@" > "$work/stdout" 2> "$work/stderr"; echo $?; }
says() { grep -q -- "$1" "$work/${2:-stdout}" || { cat "$work/stdout" "$work/stderr"; false; }; }
seal() {  # FIELDS-JSON OUTPUT [SEAL-OPTIONS...]
    local fields=$1 output=$2
    shift 2
    "$vizizovive" seal --key "$key" --fields "$fields" --image "$examples/seal.gif" \
        --signature "$examples/signature.bin" -o "$output" "$@"
}

# Why a conversion failed, in the words open uses.
head -c 360 /dev/zero > "$work/zero.key"
status_of "$vizizovive" convert "$examples/input.txt" "$work/o.txt" --key "$work/zero.key" \
    > /dev/null
check "a wrong key is named as the likely cause" says "result 104: .*a wrong key is the usual cause" stderr

# batch with a wrong key over 2,000 records: the first inputs tell, the run stops with one
# line that names the key, exit status 2, and no output is written.
mkdir -p "$work/many/in"
for record in $(seq -w 1 2000); do
    cp "$examples/input.txt" "$work/many/in/$record.txt"
done
check "batch with a wrong key exits 2" test "$(status_of "$vizizovive" batch "$work/many/in" \
    -o "$work/many/out" --key "$work/zero.key" --progress none)" -eq 2
check "in one line" test "$(wc -l < "$work/stderr")" -eq 1
check "that names the key" says "the key \"$work/zero.key\" does not open these records" stderr
check "and writes no output" test -z "$(ls -A "$work/many/out" 2> /dev/null)"
check "after five conversions" says "the first 5 inputs failed" stderr

# Kept outputs are no conversions: with the first three kept, the first five conversions on
# two threads at a time still decide, and the kept outputs stay as they were.
mkdir -p "$work/kept/in"
cp "$work/many/in/0001.txt" "$work/many/in/0002.txt" "$work/many/in/0003.txt" "$work/kept/in/"
status_of "$vizizovive" batch "$work/kept/in" -o "$work/many/kept" --key "$key" \
    --progress none > /dev/null
check "batch with a wrong key over kept outputs exits 2" test "$(status_of "$vizizovive" batch \
    "$work/many/in" -o "$work/many/kept" --key "$work/zero.key" --skip-existing -j 2 \
    --progress none)" -eq 2
check "after five conversions past the kept outputs" says "the first 5 inputs failed" stderr
check "which stay alone" test "$(ls "$work/many/kept" | wc -l)" -eq 3

# Shards: four tasks over the same 2,000 inputs convert each exactly once; auto takes the task
# from a Kubernetes Indexed Job's or a Slurm array's environment.
converted_by_shards=0
for shard in 0 1 2 3; do
    status_of "$vizizovive" batch "$work/many/in" -o "$work/many/sharded" --key "$key" \
        --progress none --shard "$shard/4" > /dev/null
    share=$(sed -n 's/^[0-9]* inputs: \([0-9]*\) converted, 0 failed.*/\1/p' "$work/stderr")
    converted_by_shards=$((converted_by_shards + ${share:-0}))
    check "shard $shard/4 takes a share and leaves the rest" \
        grep -q "left to the other shards" "$work/stderr"
done
check "four shards convert 2,000 inputs once each" test "$converted_by_shards" -eq 2000
check "into 2,000 outputs" test "$(find "$work/many/sharded" -type f | wc -l)" -eq 2000
check "--shard auto/4 takes Kubernetes' index" bash -c "JOB_COMPLETION_INDEX=2 '$vizizovive' \
    batch '$work/many/in' -o '$work/many/k8s' --key '$key' --progress none --shard auto/4 \
    --dry-run | grep -c '^convert ' > '$work/k8s.count'; '$vizizovive' batch '$work/many/in' \
    -o '$work/many/k8s' --key '$key' --progress none --shard 2/4 --dry-run |
    grep -c '^convert ' | cmp -s - '$work/k8s.count'"
check "--shard auto takes Slurm's task, counted from its first" bash -c "SLURM_ARRAY_TASK_ID=3 \
    SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_COUNT=4 '$vizizovive' batch '$work/many/in' \
    -o '$work/many/slurm' --key '$key' --shard auto --dry-run | grep '^convert ' |
    sort > '$work/slurm.list'; '$vizizovive' batch '$work/many/in' -o '$work/many/slurm' \
    --key '$key' --shard 2/4 --dry-run | grep '^convert ' | sort | cmp -s - '$work/slurm.list'"
for wrong in 4/4 x/2 auto 1/0; do
    check "--shard $wrong is a usage error" test "$(status_of env -u SLURM_ARRAY_TASK_COUNT \
        "$vizizovive" batch "$work/many/in" -o "$work/many/bad" --key "$key" --shard "$wrong")" -eq 2
done

# Failures of one cause take one line with the first names; -v and --failures list each.
mkdir -p "$work/alike/in"
for record in $(seq -w 1 30); do
    echo "not a record!" > "$work/alike/in/$record.txt"
done
status_of "$vizizovive" batch "$work/alike/in" -o "$work/alike/out" --key "$key" \
    --progress none --failures "$work/alike/failures.txt" > /dev/null
check "30 failures alike give one cause" test "$(grep -c " x result 101: " "$work/stderr")" -eq 1
check "with the first three names and how many more" \
    says "01.txt, .*02.txt, .*03.txt, and 27 more$" stderr
check "--failures lists each, a line each" \
    test "$(grep -c ": result 101: " "$work/alike/failures.txt")" -eq 30
status_of "$vizizovive" batch "$work/alike/in" -o "$work/alike/out" --key "$key" \
    --progress none -v > /dev/null
check "-v lists each in the summary" \
    test "$(grep -c "^.*/[0-9]*.txt: result 101: " "$work/stderr")" -eq 30
check "--failures never writes over an input" test "$(status_of "$vizizovive" batch \
    "$work/alike/in" -o "$work/alike/out" --key "$key" --failures "$work/alike/in/01.txt")" -eq 2
check "which stays as it was" grep -qx "not a record!" "$work/alike/in/01.txt"

# The other kind of file: open on merge data and show on a record each name the other command.
"$vizizovive" convert "$examples/input.txt" "$work/kind-out.txt" --key "$key" -q
check "open on merge data exits 2" test "$(status_of "$vizizovive" open "$work/kind-out.txt" \
    --key "$key")" -eq 2
check "and points to show" says "is merge data (a converted output), not a sealed record: 'vizizovive show' reads it" stderr
check "show on a record exits 2" test "$(status_of "$vizizovive" show "$examples/input.txt")" -eq 2
check "and points to open" says "holds no merge data: .*'vizizovive open' reads a record" stderr

# The versions, and numbers out of range in words.
check "--version names the command's and the library's version" bash -c \
    "'$vizizovive' --version | grep -qE '^vizizovive [0-9]+\.[0-9]+\.[0-9]+ \(library [0-9]+\.[0-9]+\.[0-9]+\)$'"
for jobs in -3 lots 5000; do
    check "-j $jobs is a usage error in words" test "$(status_of "$vizizovive" batch "$work/many/in" \
        -o "$work/many/j" -j "$jobs")" -eq 2
    check "-j $jobs says what it takes" says "--jobs: takes a number of conversions at once from 0 (one per core) to 4096, not $jobs" stderr
done
: > "$work/empty.txt"
printf '\xEF\xBB\xBF' > "$work/bom.txt" && cat "$examples/input.txt" >> "$work/bom.txt"
head -c 1001 "$examples/input.txt" > "$work/truncated.txt"
for case in "empty:the input file is empty" "bom:byte-order mark" "truncated:cut short"; do
    name=${case%%:*}
    status_of "$vizizovive" convert "$work/$name.txt" "$work/o.txt" --key "$key" > /dev/null
    check "result 101 of the $name input says why" says "result 101: .*${case#*:}" stderr
    check "result 101 of the $name input does not blame the key" \
        bash -c "! grep -q 'under the key' '$work/stderr'"
done
status_of "$vizizovive" convert "$work/missing.txt" "$work/o.txt" --key "$key" > /dev/null
check "a 404 gives the system's reason on standard error" \
    says "result 404: .*missing.txt.*No such file" stderr
check "and standard output carries nothing but data" test ! -s "$work/stdout"
check "convert - - writes only the merge data on standard output" bash -c \
    "'$vizizovive' convert - - --key '$key' < '$examples/input.txt' 2> /dev/null |
    '$vizizovive' show - > /dev/null"

# One key rule: --key, then VIZIZOVIVE_KEY_FILE, then none; a bad key stops once.
check "open takes the key from VIZIZOVIVE_KEY_FILE" test "$(VIZIZOVIVE_KEY_FILE=$key status_of \
    "$vizizovive" open "$examples/input.txt")" -eq 0
check "no key at all is a usage error" \
    test "$(status_of "$vizizovive" convert "$examples/input.txt" "$work/o.txt")" -eq 2
check "no key says what to give" says "give --key FILE, set VIZIZOVIVE_KEY_FILE, or put the key in /etc/vizizovive/VIZizoVive.key" stderr
mkdir -p "$work/batch/in"
for name in a b c; do cp "$examples/input.txt" "$work/batch/in/$name.txt"; done
check "a missing key file stops the batch" test "$(VIZIZOVIVE_KEY_FILE=$work/nokey \
    status_of "$vizizovive" batch "$work/batch/in" -o "$work/batch/nokey")" -eq 1
check "once, naming the variable" test "$(grep -c "VIZIZOVIVE_KEY_FILE" "$work/stderr")" -eq 1
check "before any input" test ! -e "$work/batch/nokey"

# JSON: whole values keyed by element name; open's fields feed seal back.
"$vizizovive" convert "$examples/input.txt" "$work/out.txt" --key "$key" > /dev/null 2>&1
status_of "$vizizovive" show "$work/out.txt" --json > /dev/null
check "jq -e .elements.serial on show --json" jq -e .elements.serial "$work/stdout"
check "show --json keeps the GBK name as UTF-8" jq -e '.elements.sealname == "测试印章"' "$work/stdout"
check "show --json gives values whole" jq -e '(.elements.signatureinfo | length) == 12290' \
    "$work/stdout"
check "show --json puts the facts beside the elements" \
    jq -e '(keys == ["elements", "picture", "raw_base64"]) and (.elements | has("picture") | not)' \
    "$work/stdout"
status_of "$vizizovive" open "$examples/input.txt" --key "$key" --json > /dev/null
cp "$work/stdout" "$work/open.json"
check "open --json describes the picture" jq -e '.fields[20] | del(.resaved_bytes) ==
    {"kind": "picture", "unwraps": true, "bytes": 1349, "format": "GIF89a", "width": 48,
     "height": 48, "resaved": true, "unchanged_because": null}' "$work/open.json"
check "open --json gives the re-saved size" jq -e '.fields[20].resaved_bytes > 0' \
    "$work/open.json"
check "open --json gives text fields as plain values" jq -e '.fields[0] == "测试印章"' \
    "$work/open.json"
seal "$work/open.json" "$work/resealed.txt" --line-length 76 > /dev/null
check "open --json fed to seal gives the same input" cmp -s "$work/resealed.txt" \
    "$examples/input.txt"
check "convert --json" test "$(status_of "$vizizovive" convert "$examples/input.txt" \
    "$work/o.txt" --key "$work/zero.key" --json)" -eq 1
check "convert --json names the result and the hint" jq -e '.result == 104 and
    (.hint | test("wrong key"))' "$work/stdout"
check "a hard error with --json is JSON on stdout" test "$(status_of "$vizizovive" show \
    "$work/missing.txt" --json)" -eq 1
check "the error object names the file" jq -e '(.error | test("missing.txt")) and
    .exit_status == 1' "$work/stdout"
check "a usage error with --json is JSON too" test "$(status_of "$vizizovive" convert --json)" \
    -eq 2
check "the usage error object" jq -e '.exit_status == 2' "$work/stdout"

# The producer: UTF-8 text goes into the record in its code page, and back out.
printf '{"0": "测试印章务", "3": "机器"}' > "$work/chinese.json"
seal "$work/chinese.json" "$work/chinese.txt" > /dev/null
"$vizizovive" convert "$work/chinese.txt" "$work/chinese-out.txt" --key "$key" > /dev/null 2>&1
"$vizizovive" show "$work/chinese-out.txt" > "$work/chinese.show"
check "Chinese UTF-8 text round-trips through seal, convert and show" \
    grep -qx "sealname: 测试印章务" "$work/chinese.show"
check "the computer name too" grep -qx "computername: 机器" "$work/chinese.show"
printf '{"0": "seal 😀"}' > "$work/emoji.json"
check "text the code page cannot hold is refused" \
    test "$(status_of seal "$work/emoji.json" "$work/emoji.txt")" -eq 1
check "the refusal names the field and the character" says "field 0: code page 936 cannot hold \
the character \"😀\"" stderr
check "seal --code-page 1252 takes Latin text" bash -c "printf '{\"0\": \"café\"}' > \
    '$work/latin.json' && '$vizizovive' seal --key '$key' --fields '$work/latin.json' --image \
    '$examples/seal.gif' --signature '$examples/signature.bin' -o '$work/latin.txt' \
    --code-page 1252 > /dev/null"
check "seal --help shows the field table" bash -c "'$vizizovive' seal --help | grep -q \
    '^  16: sealintime, bytes 3 to 16'"

# open warns where a field will not survive as written; control characters stay inert.
printf '{"0": "\\u001b[31mred", "5": "12.5cm", "16": "ab"}' > "$work/odd.json"
seal "$work/odd.json" "$work/odd.txt" > /dev/null
status_of "$vizizovive" open "$work/odd.txt" --key "$key" > /dev/null
check "open warns of a number that is not one" says 'field 5 (sealypos): "12.5cm" is not a plain number; it is read as 12'
check "open warns of a short sealintime" says "field 16 (sealintime): 2 bytes"
check "open escapes control characters" says '"\\x1B\[31mred"'
"$vizizovive" convert "$work/odd.txt" "$work/odd-out.txt" --key "$key" > /dev/null 2>&1
"$vizizovive" show "$work/odd-out.txt" > "$work/odd.show"
check "show escapes control characters" grep -q '^sealname: \\x1B\[31mred$' "$work/odd.show"
check "no escape byte reaches the terminal" bash -c "! grep -q $'\x1b' '$work/odd.show'"
# A name holding the text of an escape, or a C1 control (raw, or in UTF-8), is shown so that
# neither passes for anything else.
status_of "$vizizovive" convert "$work/a\\x0Ab"$'\x9b'"31m"$'\xc2\x9b'"x.txt" "$work/n.txt" \
    --key "$key" > /dev/null
check "a name's backslash is shown doubled and its C1 controls as \\xNN" \
    grep -qF 'a\\x0Ab\x9B31m\x9Bx.txt' "$work/stderr"
check "no C1 byte reaches the terminal" bash -c "! LC_ALL=C grep -q $'\x9b' '$work/stderr'"

# batch: filters, skipped entries, reasons, JSON and progress that fits the terminal.
echo "not a record" > "$work/batch/in/bad.txt"
echo "# notes" > "$work/batch/in/README.md"
ln -s nowhere "$work/batch/in/dangling.txt"
status_of "$vizizovive" batch "$work/batch/in" -o "$work/batch/out" --key "$key" \
    --exclude '*.md' --progress lines > /dev/null
check "batch reports the reason, not the code line" \
    says "^1 input x result 101: .*not strict base64" stderr
check "and names the input under it" says "^    .*/bad.txt$" stderr
check "batch shows no bare code line" bash -c "! grep -q '=====' '$work/stderr'"
check "batch counts what --exclude leaves out" \
    says "^1 input left out by --include or --exclude (-v lists them)$" stderr
check "batch reports a dangling link" says "dangling.txt: a symbolic link to nothing" stderr
check "batch totals" says "^4 inputs: 3 converted, 1 failed, 2 skipped, in " stderr
check "and its standard output, for data only, stays empty" test ! -s "$work/stdout"
status_of "$vizizovive" batch "$work/batch/in" -o "$work/batch/out-json" --key "$key" \
    --include '*.txt' --json > /dev/null
check "batch --json counts by result" jq -e '.counts."0" == 3 and .counts."101" == 1 and
    .failed == 1 and (.failures[0].reason // .failures[0].hint | length > 0) and
    (.elapsed_seconds | type) == "number"' "$work/stdout"
check "batch --include leaves the rest skipped" jq -e \
    '[.skipped[].why] | index("matches no --include") != null' "$work/stdout"
check "batch --list - reads standard input" bash -c "cd '$work/batch/in' && printf 'a.txt\n' |
    '$vizizovive' batch --list - -o '$work/batch/stdin' --key '$key' > /dev/null &&
    test -f '$work/batch/stdin/a.txt'"
check "a missing folder gives the system's reason" test "$(status_of "$vizizovive" batch \
    "$work/nothing" -o "$work/x" --key "$key")" -eq 1
check "the reason" says "input folder \"$work/nothing\": No such file or directory" stderr
status_of "$vizizovive" batch "$work/batch/in" -o "$work/batch/bar" --key "$key" --progress bar \
    --exclude '*.md' > /dev/null
check "the progress bar fits 80 columns" bash -c "tr '\r' '\n' < '$work/stderr' |
    sed 's/\x1b\[K//' | grep '^progress' | awk 'length > 80 { exit 1 }'"
check "the bar counts converted and failed apart" grep -q "3 converted, 1 failed" "$work/stderr"
check "--progress bar off a terminal says it gives lines" \
    says "^vizizovive batch: --progress bar needs a terminal; the progress comes as lines$" stderr
check "completion offers the commands after help and man" bash -c "source <('$vizizovive' \
    completion) && COMP_WORDS=(vizizovive man ba) COMP_CWORD=2 && _vizizovive &&
    [ \"\${COMPREPLY[*]}\" = batch ]"
check "and the values of --progress" bash -c "source <('$vizizovive' completion) &&
    COMP_WORDS=(vizizovive batch --progress l) COMP_CWORD=3 && _vizizovive &&
    [ \"\${COMPREPLY[*]}\" = lines ]"
check "man on a terminal is formatted by man(1)" bash -c "MANPAGER=cat PAGER=cat \
    script -qc \"'$vizizovive' man batch\" /dev/null | grep -q 'User Commands' &&
    ! MANPAGER=cat PAGER=cat script -qc \"'$vizizovive' man batch\" /dev/null | grep -q '^\\.TH'"
check "man into a pipe is the roff source" bash -c "'$vizizovive' man batch | head -1 |
    grep -q '^\\.TH vizizovive-batch 1'"

# A picture that is not cleaned: counted apart and listed with why; with
# --require-clean-pictures a failure.
mkdir -p "$work/unclean/in"
cp "$work/batch/in/a.txt" "$work/unclean/in/clean.txt"
printf '\x89PNG\r\n\x1a\n0000000000000000000000' > "$work/picture.png"
"$vizizovive" seal --key "$key" --fields "$examples/fields.json" --image "$work/picture.png" \
    --signature "$examples/signature.bin" -o "$work/unclean/in/png.txt" > /dev/null 2>&1
check "a batch with a picture embedded unchanged exits 0" test "$(status_of "$vizizovive" batch \
    "$work/unclean/in" -o "$work/unclean/out" --key "$key" --progress none)" -eq 0
check "its table counts it apart" \
    says "^0 *1 *of them with the seal picture embedded unchanged" stderr
check "and lists it with why" says "png.txt: The seal picture is embedded unchanged: not a GIF" stderr
check "batch --json lists it" bash -c "'$vizizovive' batch '$work/unclean/in' -o \
    '$work/unclean/json' --key '$key' --json | jq -e '(.pictures_unchanged | length) == 1 and
    (.pictures_unchanged[0].input | endswith(\"png.txt\")) and .converted == 2'"
check "with --require-clean-pictures it exits 1" test "$(status_of "$vizizovive" batch \
    "$work/unclean/in" -o "$work/unclean/strict" --key "$key" --progress none \
    --require-clean-pictures)" -eq 1
check "counting it a failure" says "^2 inputs: 1 converted, 1 failed" stderr
check "among the failed inputs, with why" bash -c "sed -n '/^failed inputs/,/^\$/p' \
    '$work/stderr' | grep -q '^1 input x result 107: .*: not a GIF that decodes$'"
check "and its name" bash -c "sed -n '/^failed inputs/,/^\$/p' '$work/stderr' | grep -q 'png.txt$'"
check "and writes no output for it" test ! -e "$work/unclean/strict/png.txt" -a \
    -e "$work/unclean/strict/clean.txt"
check "batch --json gives the stage, errno and picture of a failure" bash -c "'$vizizovive' \
    batch '$work/unclean/in' -o '$work/unclean/strict-json' --key '$key' --json \
    --require-clean-pictures | jq -e '.failures[0] | .result == 107 and .stage == \"picture\"
    and .errno == 0 and .picture == \"not_gif\"'"

# Help: by command, with what was probably meant; man pages from the same texts.
check "help convert shows convert's usage" bash -c "'$vizizovive' help convert | grep -q \
    '^Usage: vizizovive convert '"
check "a misspelt command is answered with the right one" test "$(status_of "$vizizovive" \
    conver)" -eq 2
check "did you mean convert" says "did you mean 'convert'?" stderr
check "a misspelt option is answered too" test "$(status_of "$vizizovive" convert a b --kye k)" \
    -eq 2
check "did you mean --key" says "did you mean '--key'?" stderr
for page in vizizovive vizizovive-convert vizizovive-batch vizizovive-show vizizovive-open \
    vizizovive-seal; do
    check "man page $page" grep -q "^\.TH $page 1" "$man_folder/$page.1"
done
check "man pages hold the options of the help" bash -c "'$vizizovive' batch --help |
    grep -o -- '--[a-z-]*' | sort -u | sed 's/-/\\\\\\\\-/g' |
    while read -r option; do grep -q -- \"\$option\" '$man_folder/vizizovive-batch.1' || exit 1; done"

check "every --json output validates against its schema" json_outputs_valid "$work"
finish
