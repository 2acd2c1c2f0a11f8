#!/usr/bin/env bash
# The layers are build facts: in a scratch copy of the sources, a file of encodings/ that
# includes a conversion/ header, and a file of tools/ that includes an internal header other
# than the library's face, each fail to compile, while the same files without those lines
# compile; and the compile commands give every layer the include roots of its own folder and
# those below it only, and tools/ its own folder and the face.
#
#   layers_test.sh SOURCE
set -uo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

mkdir "$work/source"
if git -C "$source_dir" rev-parse > /dev/null 2>&1; then
    git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$work/source")
else
    (cd "$source_dir" && find . -path ./build -prune -o -type f -print0 |
        xargs -0 cp --parents -t "$work/source")
fi
configure() {  # BUILD-FOLDER
    cmake -S "$work/source" -B "$1" -DVIZIZOVIVE_BUILD_TESTS=OFF -DVIZIZOVIVE_BUILD_BINDINGS=OFF \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > "$1.log" 2>&1 || { cat "$1.log"; return 1; }
}
# Builds one object of a folder's Makefile; its output in BUILD-FOLDER.object.log.
object() {  # BUILD-FOLDER SUBFOLDER OBJECT
    make -C "$1/$2" "$3" > "$1.object.log" 2>&1
}
check "a scratch copy configures" configure "$work/plain"
check "encodings/hex_digits.cpp compiles as it is" object "$work/plain" . \
    encodings/hex_digits.cpp.o
check "tools/json_output.cpp compiles as it is" object "$work/plain" tools \
    json_output.cpp.o

sed -i '1i #include "conversion/convert.h"' "$work/source/encodings/hex_digits.cpp"
sed -i '1i #include "platform/status.h"' "$work/source/tools/json_output.cpp"
check "the scratch copy with upward includes configures" configure "$work/upward"
refused() {  # BUILD-FOLDER SUBFOLDER OBJECT HEADER
    ! object "$1" "$2" "$3" && grep -q "$4: No such file or directory" "$1.object.log"
}
check "encodings/ cannot include a conversion/ header" refused "$work/upward" . \
    encodings/hex_digits.cpp.o conversion/convert.h
check "tools/ cannot include an internal header that is not the face" refused "$work/upward" \
    tools json_output.cpp.o platform/status.h

check "each layer is compiled with its own and the lower layers' roots, tools with the face" \
    /usr/bin/python3 - "$work/plain" "$work/source" << 'ROOTS'
import json, os, sys
build, source = sys.argv[1], os.path.realpath(sys.argv[2])
layers = ["platform", "encodings", "secrets", "xml", "conversion", "export"]
roots = os.path.join(build, "layer-roots")
failures = 0
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.relpath(os.path.realpath(entry["file"]), source)
    folder = path.split(os.sep)[0]
    if path == os.path.join("conversion", "command_face.cpp"):
        # The command's face stands on the whole library.
        allowed = {os.path.join(roots, layer) for layer in layers}
    elif folder in layers:
        allowed = {os.path.join(roots, layer) for layer in layers[:layers.index(folder) + 1]}
    elif folder == "handwrite":
        # The re-saver stands on the platform and secrets layers (and what secrets stands on).
        allowed = {os.path.join(roots, layer) for layer in ["handwrite"] + layers[:3]}
    elif folder == "tools":
        allowed = {os.path.join(roots, "tools"), os.path.join(roots, "face")}
    else:
        continue
    allowed |= {os.path.join(source, "include"), os.path.join(build, "include")}
    included = {argument[2:] for argument in entry["command"].split() if argument.startswith("-I")}
    if not included <= allowed:
        print("%s: %s" % (path, sorted(included - allowed)))
        failures += 1
sys.exit(failures)
ROOTS
finish
