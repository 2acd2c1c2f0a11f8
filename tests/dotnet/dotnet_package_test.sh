#!/usr/bin/env bash
# The .NET package as an integrator takes it: nuget installs VIZizoVive.Net from the build's
# package folder into a clean folder, a host is compiled with mcs against the installed
# assembly and run under Mono from another folder, with no file copied by hand (Mono finds the
# assembly through MONO_PATH, the package's folder): the package must load the native library
# it carries from its own runtimes/linux-x64/native, whatever the loader's paths hold.
#   dotnet_package_test.sh NUPKG C-HOST COMMAND SOURCE VERSION RIDS
set -euo pipefail
nupkg=$1
c_host=$2
command=$3
source=$4
version=$5
rids=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
export HOME=$work/home
mkdir -p "$HOME" "$work/host" "$work/convert" "$work/elsewhere"

nuget install VIZizoVive.Net -Version "$version" -Source "$(dirname "$nupkg")" \
    -OutputDirectory "$work/packages" -NonInteractive > "$work/nuget.log"
package=$work/packages/VIZizoVive.Net.$version
for rid in linux-x64 win-x86 win-x64; do
    if [ ! -d "$package/runtimes/$rid/native" ]; then
        if [ -n "${CI:-}" ] || [[ ";$rids;" == *";$rid;"* ]]; then
            echo "FAILED: the package has no runtimes/$rid/native"
            exit 1
        fi
        echo "skipped: runtimes/$rid/native: the Windows build for it was not made first"
    fi
done
for file in README.md lib/net45/VIZizoVive.Net.dll runtimes/linux-x64/native/libVIZizoVive.so \
    runtimes/linux-x64/native/libHandWriteDll.so.1 runtimes/linux-x64/native/libgif.so.7; do
    [ -s "$package/$file" ] || { echo "FAILED: the package has no $file"; exit 1; }
done
for rid in win-x86 win-x64; do
    for dll in VIZizoVive.dll HandWriteDll.dll; do
        if [ -d "$package/runtimes/$rid/native" ] && [ ! -s "$package/runtimes/$rid/native/$dll" ]; then
            echo "FAILED: runtimes/$rid/native has no $dll"
            exit 1
        fi
    done
done
if ! unzip -p "$nupkg" VIZizoVive.Net.nuspec | grep -q '<license type="expression">MIT</license>'; then
    echo "FAILED: the manifest has no license expression"
    exit 1
fi
assembly_folder=$package/lib/net45
mcs -nologo -warnaserror+ -r:"$assembly_folder/VIZizoVive.Net.dll" -out:"$work/host/PackageHost.exe" \
    "$source/tests/dotnet/PackageHost.cs" "$source/tests/csharp/Checks.cs"

examples=$source/examples
cp "$examples/input.txt" "$work/input.txt"
"$c_host" "$examples/demo.key" "$work/input.txt" "$work/c-host.txt" > /dev/null 2>&1
# shellcheck source=../refused_records.sh
source "$(dirname "$0")/../refused_records.sh"
make_refused_records "$command" "$examples" "$work/refused"

# With the default sink on standard error: the package takes it only while a handler listens.
# Nothing on the loader's paths: the library is the package's own.
cd "$work/elsewhere"
env -u LD_LIBRARY_PATH MONO_PATH="$assembly_folder" VIZIZOVIVE_TRACE=stderr \
    mono "$work/host/PackageHost.exe" \
    "$examples/demo.key" "$work/input.txt" "$work/c-host.txt" "$work/convert" "$version" \
    "$package/runtimes/linux-x64/native/libVIZizoVive.so" \
    "101=$work/refused/101.in" "102=$work/refused/102.in" "104=$work/refused/104.in" \
    "106=$work/refused/106.in" "107=$work/refused/107.in" "404=$work/refused/404.in" \
    2> "$work/trace.err" || { cat "$work/trace.err"; exit 1; }
if ! grep -q "^Convert...End...$" "$work/trace.err"; then
    echo "FAILED: the package kept the library's trace sink without a handler"
    exit 1
fi
