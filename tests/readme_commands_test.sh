#!/usr/bin/env bash
# The README's first host and first commands run as written: the C block under "Calling it
# from C" is compiled against the build and run, and the block under "The first commands" is
# run line by line, each in a folder of the test's own that holds a copy of examples/, with the
# build's command first on PATH; each must exit 0.
#
#   readme_commands_test.sh VIZIZOVIVE SOURCE LIBRARY INCLUDE-FOLDER...
set -uo pipefail
vizizovive=$(realpath "$1")
source_dir=$(realpath "$2")
library=$(realpath "$3")
shift 3
includes=()
for folder in "$@"; do
    includes+=("-I$folder")
done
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

sed -n '/^## Calling it from C$/,/^## /p' "$source_dir/README.md" |
    sed -n '/^```c$/,/^```$/p' | sed '1d;$d' > "$work/host.c"
check "the README's first host compiles" cc -std=c99 -Wall -Wextra -Werror "${includes[@]}" \
    -o "$work/host" "$work/host.c" "$library" -Wl,-rpath,"$(dirname "$library")"
check "and converts the example as written" bash -c "cd '$work/run' && '$work/host' &&
    '$vizizovive' show merge-data.txt > /dev/null"
finish
