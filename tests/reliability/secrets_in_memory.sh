#!/usr/bin/env bash
# What a reader of a host's memory (a core dump, a debugger, another process of the same user)
# finds of the secrets once the library is done with them: secret_scan_host searches its own
# memory after each step.
#
#   secrets_in_memory.sh HOST LIBRARY VIZIZOVIVE EXAMPLES
set -uo pipefail
host=$(realpath "$1")
library=$(realpath "$2")
vizizovive=$(realpath "$3")
examples=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/out"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

head -c 360 /dev/urandom > "$work/key"
head -c 360 /dev/urandom > "$work/other.key"
marker="PLAIN-FIELD-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '%s' "$marker" > "$work/marker"
sed "s/\"Contract 2026-117\"/\"$marker\"/" "$examples/fields.json" > "$work/fields.json"
"$vizizovive" seal --key "$work/key" --fields "$work/fields.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o "$work/input.txt" > /dev/null

"$host" "$library" "$work/input.txt" "$work/key" "$work/other.key" "$work/marker" "$work/out" \
    > "$work/scan.log" 2>&1
status=$?
cat "$work/scan.log"
check "the scan of the host's memory finds no secret left ($status failed)" test "$status" -eq 0
finish
