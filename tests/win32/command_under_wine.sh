#!/usr/bin/env bash
# The kit's vizizovive.exe as a Windows operator runs it, from a fresh folder under Wine: it
# names its version and the library's, converts to the Linux command's bytes, shows and opens
# records (the Chinese texts as UTF-8), validates its --json against the schemas the kit
# carries, refuses to write over its input, seals a record that converts, and runs a batch
# over a tree with a failing input to the Linux outputs and exit status 1.
#
#   command_under_wine.sh WINE-RUN KIT-ZIP LINUX-VIZIZOVIVE EXAMPLES VERSION
set -uo pipefail
wine_run=$1
kit_zip=$2
vizizovive=$(realpath "$3")
examples=$4
version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

unzip -q "$kit_zip" -d "$work/kit"
kit=$(echo "$work"/kit/*)
use_own_examples "$work"
cd "$work" || exit 1
exe() {  # ARGUMENTS...: vizizovive.exe with them; its standard output in exe.out, errors in exe.err
    "$wine_run" "$kit/bin/vizizovive.exe" "$@" > exe.out 2> exe.err
    local status=$?
    sed -i 's/\r$//' exe.out exe.err
    return $status
}
status_of_exe() { exe "$@"; echo $?; }

check "vizizovive.exe is in the kit" test -s "$kit/bin/vizizovive.exe"
check "--version names its version and the library's" bash -c \
    "$(declare -f exe); wine_run='$wine_run' kit='$kit' exe --version &&
    grep -qx 'vizizovive $version (library $version)' exe.out"

cp "$examples/input.txt" input.txt
"$vizizovive" convert input.txt linux.txt --key "$examples/demo.key" > /dev/null 2>&1
check "convert gives 0" test "$(status_of_exe convert input.txt out.txt --key "$examples/demo.key")" -eq 0
check "... and says so on standard error" grep -q "^result 0: the output file has been written" exe.err
check "... with the Linux command's bytes" cmp -s linux.txt out.txt
check "show lists the elements, the seal's name in UTF-8" bash -c \
    "$(declare -f exe); wine_run='$wine_run' kit='$kit' exe show out.txt &&
    grep -qx 'sealname: 测试印章' exe.out"
check "open lists the record's fields" bash -c \
    "$(declare -f exe); wine_run='$wine_run' kit='$kit' exe open input.txt --key '$examples/demo.key' &&
    grep -q '^0	sealname	\"测试印章\"' exe.out"
for subcommand in show open; do
    case $subcommand in
        show) arguments=(show out.txt --json) ;;
        open) arguments=(open input.txt --key "$examples/demo.key" --json) ;;
    esac
    exe "${arguments[@]}"
    cp exe.out "$subcommand.json"
    if /usr/bin/python3 -c "import jsonschema" 2> /dev/null; then
        check "$subcommand --json validates against the kit's schema" /usr/bin/python3 \
            "$(dirname "$0")/../tools/validate_json.py" "$kit/share/vizizovive/schemas" \
            "$subcommand.schema.json" "$subcommand.json"
    else
        skip "$subcommand --json against the kit's schema" "python3-jsonschema is not installed"
    fi
done
check "an output onto its own input is refused (2)" \
    test "$(status_of_exe convert input.txt input.txt --key "$examples/demo.key")" -eq 2
check "... which stays as it was" cmp -s "$examples/input.txt" input.txt

check "seal makes a record" test "$(status_of_exe seal --key "$examples/demo.key" \
    --fields "$examples/fields.json" --image "$examples/seal.gif" \
    --signature "$examples/signature.bin" -o sealed.txt)" -eq 0
check "... that the Linux command converts" \
    "$vizizovive" convert sealed.txt sealed-merged.txt --key "$examples/demo.key" -q

mkdir -p recs/sub
cp input.txt recs/a.txt
cp input.txt recs/sub/b.txt
echo "not a record" > recs/bad.txt
check "batch over a tree with a failing input exits 1" \
    test "$(status_of_exe batch recs -o merged --key "$examples/demo.key" --progress none)" -eq 1
check "... naming the failed input in its summary" grep -q "bad.txt" exe.err
check "... and converts the rest to the Linux bytes" bash -c \
    "cmp -s linux.txt merged/a.txt && cmp -s linux.txt merged/sub/b.txt && test ! -e merged/bad.txt"
check "batch --include takes a folder's path with /" \
    test "$(status_of_exe batch recs -o included --key "$examples/demo.key" --include 'sub/*' \
    --progress none)" -eq 0
check "... and only it" bash -c "test -e included/sub/b.txt && test ! -e included/a.txt"
finish
