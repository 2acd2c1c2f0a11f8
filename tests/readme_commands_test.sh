#!/usr/bin/env bash
# The README's first commands run as written: the block under "The first commands" is taken
# from the README and run line by line in a folder of the test's own that holds a copy of
# examples/, with the build's command first on PATH; each line must exit 0.
#
#   readme_commands_test.sh VIZIZOVIVE SOURCE
set -uo pipefail
vizizovive=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/bin" "$work/run"

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

ln -s "$vizizovive" "$work/bin/vizizovive"
cp -r "$source_dir/examples" "$work/run/examples"
sed -n '/^## The first commands$/,/^## /p' "$source_dir/README.md" |
    sed -n '/^```sh$/,/^```$/p' | sed '1d;$d' > "$work/commands.sh"
check "the README has first commands" test "$(wc -l < "$work/commands.sh")" -ge 4
while IFS= read -r line; do
    check "runs as written: $line" bash -c "cd '$work/run' && PATH='$work/bin':\$PATH $line \
        > /dev/null 2>&1"
done < "$work/commands.sh"
check "and converts the records" test -s "$work/run/merged/second.txt"
finish
