#!/usr/bin/env bash
# The .NET package as an integrator takes it: nuget installs VIZizoVive.Net from the build's
# package folder, a host is compiled against the installed assembly and runs under Mono beside
# it, against a folder that holds only the runtime libraries by their sonames (as the Debian
# package libvizizovive1 installs them), so the package's own mapping must find them.
#   dotnet_package_test.sh NUPKG LIBRARY HANDWRITE C-HOST COMMAND SOURCE VERSION
set -euo pipefail
nupkg=$1
library=$2
handwrite=$3
c_host=$4
command=$5
source=$6
version=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
export HOME=$work/home
mkdir -p "$HOME" "$work/runtime" "$work/host" "$work/convert"

nuget install VIZizoVive.Net -Version "$version" -Source "$(dirname "$nupkg")" \
    -OutputDirectory "$work/packages" -NonInteractive > "$work/nuget.log"
assembly_folder=$work/packages/VIZizoVive.Net.$version/lib/net45
cp "$assembly_folder"/VIZizoVive.Net.dll "$assembly_folder"/VIZizoVive.Net.dll.config "$work/host/"
mcs -nologo -warnaserror+ -r:"$work/host/VIZizoVive.Net.dll" -out:"$work/host/PackageHost.exe" \
    "$source/tests/dotnet/PackageHost.cs" "$source/tests/csharp/Checks.cs"

cp "$library" "$work/runtime/libVIZizoVive.so.1"
cp "$handwrite" "$work/runtime/libHandWriteDll.so.1"

examples=$source/examples
cp "$examples/input.txt" "$work/input.txt"
"$c_host" "$examples/demo.key" "$work/input.txt" "$work/c-host.txt" > /dev/null 2>&1
# shellcheck source=../refused_records.sh
source "$(dirname "$0")/../refused_records.sh"
make_refused_records "$command" "$examples" "$work/refused"

# With the default sink on standard error: the package takes it only while a handler listens.
LD_LIBRARY_PATH=$work/runtime VIZIZOVIVE_TRACE=stderr mono "$work/host/PackageHost.exe" \
    "$examples/demo.key" "$work/input.txt" "$work/c-host.txt" "$work/convert" "$version" \
    "101=$work/refused/101.in" "102=$work/refused/102.in" "104=$work/refused/104.in" \
    "106=$work/refused/106.in" "107=$work/refused/107.in" "404=$work/refused/404.in" \
    2> "$work/trace.err"
if ! grep -q "^Convert...End...$" "$work/trace.err"; then
    echo "FAILED: the package kept the library's trace sink without a handler"
    exit 1
fi
