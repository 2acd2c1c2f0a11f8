#!/usr/bin/env bash
# The README's C# declarations, compiled with Mono's C# compiler and run against the shared
# library, which the host loads by its name from LD_LIBRARY_PATH.
#   csharp_host_test.sh LIBRARY-FOLDER SOURCE
set -euo pipefail
library_folder=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
mcs -nologo -out:"$work/host.exe" "$source/tests/csharp/Host.cs" "$source/tests/csharp/Checks.cs"
# The conversion opens its input without sharing: this test converts its own copy.
cp "$source/examples/input.txt" "$work/input.txt"
LD_LIBRARY_PATH=$library_folder${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} mono "$work/host.exe" \
    "$source/examples/demo.key" "$work/input.txt" "$work"
