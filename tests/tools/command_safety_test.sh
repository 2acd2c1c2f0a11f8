#!/usr/bin/env bash
# The command run on the only copy of the records: no input is ever replaced, outputs stay in
# their folder, and SIGINT or SIGTERM leave nothing behind but whole outputs and a summary.
set -uo pipefail

vizizovive=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
other=vzvsafe$$
cleanup() {
    userdel "$other" > /dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
export VIZIZOVIVE_KEY_FILE=$examples/demo.key

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
use_own_examples "$work"

status_of() { "$@" > "$work/stdout" 2> "$work/stderr"; echo $?; }
unchanged() { cmp -s "$examples/input.txt" "$1"; }

# convert: an output that is the input, by any name, is refused and the input stays.
mkdir "$work/one"
cp "$examples/input.txt" "$work/one/record.txt"
ln "$work/one/record.txt" "$work/one/hard-link.txt"
ln -s record.txt "$work/one/soft-link.txt"
for output in "$work/one/record.txt" "$work/one/../one/record.txt" "$work/one/hard-link.txt" \
    "$work/one/soft-link.txt"; do
    check "convert refuses $(basename "$output") as the output" \
        test "$(status_of "$vizizovive" convert "$work/one/record.txt" "$output")" -eq 2
    check "convert names why for $(basename "$output")" grep -q "is the input file" "$work/stderr"
    check "the input stays after $(basename "$output")" unchanged "$work/one/record.txt"
done

# convert through a link: the link stays and its target holds the output.
echo former > "$work/one/target.txt"
ln -s target.txt "$work/one/out-link"
"$vizizovive" convert "$work/one/record.txt" "$work/one/out-link" > /dev/null 2>&1
check "an output link stays a link" test -L "$work/one/out-link"
check "the link's target holds the output" test "$(head -c 4 "$work/one/target.txt")" = "PHNl"

# batch: outputs over the inputs are refused before anything is converted.
mkdir -p "$work/good/sub"
for name in a b sub/c; do cp "$examples/input.txt" "$work/good/$name.txt"; done
check "batch into its own input folder is refused" \
    test "$(status_of "$vizizovive" batch "$work/good" -o "$work/good")" -eq 2
check "batch says why" grep -q "is an input file; nothing was converted" "$work/stderr"
check "every input stays" bash -c "for f in a b sub/c; do cmp -s '$examples/input.txt' \
    '$work/good/'\$f.txt || exit 1; done"

# The output folder inside the input folder: skipped on the next run, not taken as inputs.
check "batch into a folder inside the inputs converts" \
    test "$(status_of "$vizizovive" batch "$work/good" -o "$work/good/out")" -eq 0
check "a second run converts the same inputs" \
    test "$(status_of "$vizizovive" batch "$work/good" -o "$work/good/out")" -eq 0
check "the second run skips the output folder" grep -q "out: the output folder" "$work/stderr"
check "the second run counts three inputs" grep -q "^3 inputs: 3 converted, 0 failed" \
    "$work/stderr"

# --list: outputs never leave -o; two inputs with one output are refused before converting.
mkdir -p "$work/lists/x" "$work/lists/y"
cp "$examples/input.txt" "$work/lists/x/rec.txt"
cp "$examples/input.txt" "$work/lists/y/rec.txt"
printf 'x/rec.txt\n../x/rec.txt\n' > "$work/lists/escape.txt"
check "a list line that climbs out of -o is refused" test "$(cd "$work/lists" && status_of \
    "$vizizovive" batch --list escape.txt -o "$work/lists/out")" -eq 2
check "the refusal names the line" grep -q "line 2: \"../x/rec.txt\" would write outside" \
    "$work/stderr"
printf '%s\n' "$work/lists/x/rec.txt" "$work/lists/y/rec.txt" > "$work/lists/same-name.txt"
check "two inputs with one output are refused" test "$(status_of "$vizizovive" batch \
    --list "$work/lists/same-name.txt" -o "$work/lists/out")" -eq 2
check "the refusal names both" grep -q "x/rec.txt\" and \".*y/rec.txt\" would both write" \
    "$work/stderr"
check "nothing was converted" test ! -e "$work/lists/out"

# Signals: a batch of large records is stopped. Running conversions finish, nothing is left in
# the temporary folder or beside the outputs, every output is whole, and the summary is printed.
head -c 3000000 /dev/urandom > "$work/big-picture.bin"
"$vizizovive" seal --fields "$examples/fields.json" --image "$work/big-picture.bin" \
    --signature "$examples/signature.bin" -o "$work/big.txt" > /dev/null
"$vizizovive" convert "$work/big.txt" "$work/big-expected.txt" > /dev/null 2>&1
mkdir "$work/big"
for i in $(seq 1 30); do cp "$work/big.txt" "$work/big/record-$i.txt"; done

interrupted_batch() {  # SIGNAL STATUS
    local signal=$1 status=$2 out=$work/big-out-$1 pid waited=0
    "$vizizovive" batch "$work/big" -o "$out" -j 2 --progress lines \
        > "$work/$signal.stdout" 2> "$work/$signal.stderr" &
    pid=$!
    # Once the first output is there, conversions are running.
    while [ -z "$(find "$out" -name 'record-*' 2> /dev/null)" ] && [ $waited -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -s "$signal" "$pid"
    wait "$pid"
    local code=$?
    [ "$code" -eq "$status" ] || { echo "exit status $code, not $status"; return 1; }
    grep -q "^interrupted by SIG$signal: [0-9]* inputs not converted" "$work/$signal.stderr" ||
        { cat "$work/$signal.stderr"; return 1; }
    [ -z "$(ls -A "$TMPDIR")" ] || { ls -la "$TMPDIR"; return 1; }
    [ -z "$(find "$out" -name '.vzv*')" ] || { ls -la "$out"; return 1; }
    local converted
    converted=$(find "$out" -type f | wc -l)
    [ "$converted" -lt 30 ] || { echo "all 30 converted before the signal"; return 1; }
    for file in "$out"/*; do
        cmp -s "$file" "$work/big-expected.txt" || { echo "$file is not whole"; return 1; }
    done
}
check "SIGINT stops a batch cleanly with status 130" interrupted_batch INT 130
check "SIGTERM stops a batch cleanly with status 143" interrupted_batch TERM 143

# convert under SIGTERM: the output whole or not there, nothing in the temporary folder.
interrupted_convert() {
    "$vizizovive" convert "$work/big.txt" "$work/big-single.txt" > /dev/null 2>&1 &
    local pid=$!
    sleep 0.05
    kill -s TERM "$pid"
    wait "$pid"
    local code=$?
    [ "$code" -eq 143 ] || [ "$code" -eq 0 ] || { echo "exit status $code"; return 1; }
    [ -z "$(ls -A "$TMPDIR")" ] || { ls -la "$TMPDIR"; return 1; }
    [ ! -e "$work/big-single.txt" ] || cmp -s "$work/big-single.txt" "$work/big-expected.txt"
}
check "SIGTERM during convert leaves the output whole and nothing else" interrupted_convert

# A signal that comes as convert ends, while the library removes its picture workspace at exit,
# changes nothing: strace holds each removal back 1 s, the signal comes once the output is
# there, and the command still ends as it was going to, with nothing left behind.
signal_as_convert_ends() {
    local out=$work/late.txt tracer pid waited=0
    # LeakSanitizer's check at exit needs ptrace, which strace holds (AddressSanitizer's build).
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -f -o /dev/null -e trace=unlinkat -e inject=unlinkat:delay_enter=1000000 \
        "$vizizovive" convert "$work/big.txt" "$out" > /dev/null 2>&1 &
    tracer=$!
    while [ ! -e "$out" ] && [ $waited -lt 600 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    pid=$(pgrep -P "$tracer" | head -n 1)
    [ -n "$pid" ] || { echo "no conversion to signal"; return 1; }
    kill -s TERM "$pid"
    wait "$tracer"
    local code=$?
    [ "$code" -eq 0 ] || { echo "exit status $code"; return 1; }
    [ -z "$(ls -A "$TMPDIR")" ] || { ls -laR "$TMPDIR"; return 1; }
    cmp -s "$out" "$work/big-expected.txt"
}
if command -v strace > /dev/null; then
    check "SIGTERM as convert ends leaves its picture workspace removed" signal_as_convert_ends
else
    skip "SIGTERM as convert ends" "no strace"
fi

# kill -9 of batches leaves their pictures in their workspaces; the next process of the user
# removes them before its first conversion, and its own when it ends.
killed_batches() {
    local i pid waited left
    for i in $(seq 1 20); do
        "$vizizovive" batch "$work/big" -o "$work/killed-$i" -j 4 > /dev/null 2>&1 &
        pid=$!
        waited=0
        while [ -z "$(find "$TMPDIR" -name '*_PIC' 2> /dev/null)" ] && [ $waited -lt 300 ]; do
            sleep 0.01
            waited=$((waited + 1))
        done
        kill -s KILL "$pid"
        wait "$pid" 2> /dev/null
    done
    left=$(find "$TMPDIR" -name '*_PIC' | wc -l)
    echo "  $left pictures left by 20 kills" >&2
    [ "$left" -gt 0 ] || { echo "no kill left a picture: the check proves nothing"; return 1; }
    "$vizizovive" convert "$examples/input.txt" "$work/after-kills.txt" > /dev/null 2>&1 ||
        return 1
    [ -z "$(ls -A "$TMPDIR")" ] || { ls -laR "$TMPDIR" | head -20; return 1; }
}
check "after 20 kill -9 of a batch one conversion leaves no picture and no workspace" \
    killed_batches

# kill -9 of batches that replace their former outputs, at moments spread over the batch: a
# staged output left beside them goes with the next batch into that folder, and every output is
# whole.
killed_replacing_batches() {
    local i pid left staged
    "$vizizovive" batch "$work/big" -o "$work/replaced" -j 4 > /dev/null 2>&1 || return 1
    for i in $(seq 1 30); do
        "$vizizovive" batch "$work/big" -o "$work/replaced" -j 4 > /dev/null 2>&1 &
        pid=$!
        sleep "0.$(printf '%03d' $((i * 31 % 400)))"
        kill -s KILL "$pid"
        wait "$pid" 2> /dev/null
    done
    left=$(find "$work/replaced" -name '.vzv*' | wc -l)
    echo "  $left staged outputs left by 30 kills" >&2
    # The window a kill must meet is short: one left as a killed batch leaves it, by a process
    # that has ended, makes sure that the rerun is seen to remove such a file.
    cp "$work/big-expected.txt" "$work/replaced/.vzv-$(sh -c 'echo $$')-1-0123456789abcdef.tmp"
    "$vizizovive" batch "$work/big" -o "$work/replaced" -j 4 > /dev/null 2>&1 || return 1
    staged=$(find "$work/replaced" -name '.vzv*')
    [ -z "$staged" ] || { echo "left after the rerun: $staged"; return 1; }
    [ -z "$(ls -A "$TMPDIR")" ] || { ls -laR "$TMPDIR" | head -20; return 1; }
    for file in "$work"/replaced/*; do
        cmp -s "$file" "$work/big-expected.txt" || { echo "$file is not whole"; return 1; }
    done
}
check "after 30 kill -9 of a batch that replaces its outputs, one rerun leaves no staged name" \
    killed_replacing_batches

# A new output is never more readable than its input: it gets the input's permission bits within
# the umask (a batch the bits that all its inputs have).
mkdir "$work/modes" "$work/modes/in"
cp "$examples/input.txt" "$work/modes/private.txt"
chmod 0600 "$work/modes/private.txt"
"$vizizovive" convert "$work/modes/private.txt" "$work/modes/private-out.txt" > /dev/null 2>&1
check "convert gives a private input's new output mode 0600" \
    test "$(stat -c %a "$work/modes/private-out.txt")" = 600
(umask 077 && "$vizizovive" convert "$examples/input.txt" "$work/modes/umask-out.txt" \
    > /dev/null 2>&1)
check "and keeps what the umask takes away" test "$(stat -c %a "$work/modes/umask-out.txt")" = 600
cp "$examples/input.txt" "$work/modes/in/a.txt"
cp "$examples/input.txt" "$work/modes/in/b.txt"
chmod 0640 "$work/modes/in/a.txt"
chmod 0644 "$work/modes/in/b.txt"
(umask 022 && "$vizizovive" batch "$work/modes/in" -o "$work/modes/out" --progress none \
    > /dev/null 2>&1)
check "batch gives its new outputs the bits all its inputs have" bash -c "test \
    \"\$(stat -c %a '$work/modes/out/a.txt' '$work/modes/out/b.txt' | sort -u)\" = 640"

# Among other users (root runs this; the other user is made here and removed at the end): an
# output folder of hers is refused, and with --allow-shared-output her link there is still not
# followed; in a drop folder her link to a record she cannot read is skipped and listed.
if useradd --no-create-home --user-group --shell /usr/sbin/nologin "$other" 2> /dev/null; then
    mkdir "$work/among" "$work/among/in" "$work/among/hers" "$work/among/drop"
    chmod 0711 "$work" "$work/among"
    cp "$examples/input.txt" "$work/among/in/passwd.txt"
    echo "root's only copy" > "$work/among/root-only.txt"
    chmod 0600 "$work/among/root-only.txt"
    chmod 0777 "$work/among/hers"
    chown "$other" "$work/among/hers"
    runuser -u "$other" -- ln -s "$work/among/root-only.txt" "$work/among/hers/passwd.txt"
    check "batch into another user's folder is refused with exit 2" test "$(status_of \
        "$vizizovive" batch "$work/among/in" -o "$work/among/hers" --progress none)" -eq 2
    check "in one line that says whose it is" bash -c "test \$(wc -l < '$work/stderr') -eq 1 &&
        grep -q 'belongs to another user' '$work/stderr'"
    check "with --allow-shared-output her link is not followed" test "$(status_of \
        "$vizizovive" batch "$work/among/in" -o "$work/among/hers" --allow-shared-output \
        --progress none)" -eq 1
    check "the failure says why" grep -q "symbolic link of another user" "$work/stderr"
    check "and root's file behind the link is as it was" \
        test "$(cat "$work/among/root-only.txt")" = "root's only copy"
    cp "$examples/input.txt" "$work/among/secret-record.txt"
    chmod 0600 "$work/among/secret-record.txt"
    chmod 1777 "$work/among/drop"
    cp "$examples/input.txt" "$work/among/drop/mine.txt"
    runuser -u "$other" -- ln -s "$work/among/secret-record.txt" "$work/among/drop/stolen.txt"
    check "batch over a drop folder converts what is not another user's link" test "$(status_of \
        "$vizizovive" batch "$work/among/drop" -o "$work/among/drop-out" --progress none)" -eq 0
    check "and skips her link, listing it" \
        grep -q "stolen.txt: a symbolic link of another user (uid" "$work/stderr"
    check "so no output of the record she cannot read is made" \
        test ! -e "$work/among/drop-out/stolen.txt" -a -e "$work/among/drop-out/mine.txt"
    if [ "$(cat /proc/sys/fs/protected_symlinks 2> /dev/null)" = 1 ]; then
        # The kernel itself refuses her link in a sticky folder that anyone may write.
        check "--follow-links lists her link as one the kernel will not follow" bash -c \
            "'$vizizovive' batch '$work/among/drop' -o '$work/among/followed' --follow-links \
            --progress none 2>&1 > /dev/null | grep -q 'stolen.txt: a symbolic link that cannot be followed: \
Permission denied' && test ! -e '$work/among/followed/stolen.txt'"
    else
        check "--follow-links follows it" bash -c "'$vizizovive' batch '$work/among/drop' -o \
            '$work/among/followed' --follow-links --progress none > /dev/null &&
            test -e '$work/among/followed/stolen.txt'"
    fi

    # As her, over her tree of 2,000 records with a folder and a file she cannot read (mode
    # 000): the rest converts, each is listed once, and the exit status says not all did.
    tree=$work/among/tree
    for folder in $(seq -w 1 20); do
        mkdir -p "$tree/$folder"
        for record in $(seq -w 1 100); do
            cp "$examples/input.txt" "$tree/$folder/$record.txt"
        done
    done
    mkdir "$work/among/her-tmp" "$work/among/her-out"
    chown -R "$other" "$tree" "$work/among/her-tmp" "$work/among/her-out"
    chmod 000 "$tree/07" "$tree/12/050.txt"
    locked_status=$(status_of runuser -u "$other" -- env TMPDIR="$work/among/her-tmp" \
        "$vizizovive" batch "$tree" -o "$work/among/her-out/tree" --progress none)
    check "a tree with an unreadable folder and file exits 1" test "$locked_status" -eq 1
    check "the rest converts" grep -q "^1900 inputs: 1899 converted, 1 failed" "$work/stderr"
    check "the folder is listed once as unreadable" test "$(grep -c "tree/07: a folder that cannot be read: Permission denied" "$work/stderr")" -eq 1
    check "the file is listed once as failed" test "$(grep -c "^    .*tree/12/050.txt$" "$work/stderr")" -eq 1
    check "with its cause" grep -q "^1 input x result 404: .*Permission denied" "$work/stderr"
    check "standard error, the summary, stays short" test "$(wc -l < "$work/stderr")" -le 15
    check "the summary counts the unreadable folder" grep -q "1 folder unreadable" "$work/stderr"
else
    skip "batch among other users" "no unprivileged user could be made (useradd needs root)"
fi

finish
