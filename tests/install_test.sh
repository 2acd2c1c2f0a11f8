#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds the example host against it twice, once
# through find_package and once through pkg-config, and converts the example record with each.
set -euo pipefail

build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
prefix=$work/prefix
# The conversion opens its input without sharing: this test converts its own copy.
input=$work/input.txt
cp "$source/examples/input.txt" "$input"

cmake --install "$build" --prefix "$prefix" > /dev/null
test -f "$prefix/include/VIZizoVive.h"
libdir=$(find "$prefix" -name libVIZizoVive.so -printf '%h\n' | head -n 1)
test -n "$libdir"
# The command's manual pages, made from its help texts, compressed.
for page in vizizovive vizizovive-convert vizizovive-batch vizizovive-open vizizovive-seal \
    vizizovive-show; do
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH $page 1"
done

cmake -S "$source/examples/host" -B "$work/host-build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/host-build" > /dev/null
LD_LIBRARY_PATH=$libdir "$work/host-build/host" "$source/examples/demo.key" \
    "$input" "$work/out-cmake.txt" 2> "$work/trace.txt" | grep -qx "result 0"
grep -qx "trace: Convert...End..." "$work/trace.txt"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/host-pc" "$source/examples/host/host.c" \
    $(pkg-config --cflags --libs vizizovive)
LD_LIBRARY_PATH=$libdir "$work/host-pc" "$source/examples/demo.key" \
    "$input" "$work/out-pc.txt" 2> /dev/null | grep -qx "result 0"
cmp -s "$work/out-cmake.txt" "$work/out-pc.txt"
# As the README says: without the folder the host cannot start; with a runpath to it, it can.
if "$work/host-pc" "$source/examples/demo.key" "$input" "$work/out-none.txt" \
    2> "$work/no-path.err"; then
    echo "a host outside the loader's paths started without LD_LIBRARY_PATH or a runpath" >&2
    exit 1
fi
grep -q "libVIZizoVive.so.1: cannot open shared object file" "$work/no-path.err"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/host-rpath" "$source/examples/host/host.c" \
    $(pkg-config --cflags --libs vizizovive) -Wl,-rpath,"$(pkg-config --variable=libdir vizizovive)"
"$work/host-rpath" "$source/examples/demo.key" "$input" "$work/out-rpath.txt" 2> /dev/null |
    grep -qx "result 0"
cmp -s "$work/out-cmake.txt" "$work/out-rpath.txt"
# A host built against the 1.0 header (kept in tests/consumers/header-1.0) links and runs
# against this library: its functions keep their version node.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -I"$source/tests/consumers/header-1.0" -o "$work/host-1.0" \
    "$source/examples/host/host.c" $(pkg-config --cflags --libs vizizovive)
LD_LIBRARY_PATH=$libdir "$work/host-1.0" "$source/examples/demo.key" "$input" \
    "$work/out-1.0.txt" 2> /dev/null | grep -qx "result 0"
cmp -s "$work/out-cmake.txt" "$work/out-1.0.txt"
objdump -T "$work/host-1.0" | grep KTConverToBStyleMergeData | grep -qF "(VIZIZOVIVE_1)"
grep -q "^prefix=$prefix$" "$libdir/pkgconfig/vizizovive.pc"
pkg-config --cflags vizizovive | grep -q -- "-I$prefix/include"

# The installed command runs from the prefix, and still after the prefix has moved: its
# runpath finds HandWriteDll in the prefix's library folder.
"$prefix/bin/vizizovive" --help > /dev/null
mv "$prefix" "$work/moved"
"$work/moved/bin/vizizovive" --help | grep -q "^Usage: vizizovive"
"$work/moved/bin/vizizovive" convert "$input" "$work/out-moved.txt" \
    --key "$source/examples/demo.key" 2>&1 | grep -q "^result 0:"
cmp -s "$work/out-cmake.txt" "$work/out-moved.txt"
# pkg-config finds the moved prefix again with --define-prefix.
PKG_CONFIG_PATH=$work/moved/${libdir#"$prefix"/}/pkgconfig pkg-config --define-prefix \
    --cflags vizizovive | grep -q -- "-I$work/moved/include"
echo "install: find_package and pkg-config hosts both converted the example; the command ran" \
    "from a moved prefix"
