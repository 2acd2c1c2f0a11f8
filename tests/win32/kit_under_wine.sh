#!/usr/bin/env bash
# The Windows kit as its users take it: the zip unpacks into a fresh folder and holds the DLLs
# (stripped, with a version resource), the headers, the MSVC and GNU import libraries, the .def
# files, README and LICENSE; the symbols zip holds the DLLs' debugging information. Hosts in
# another folder convert the example record through it, byte for byte as the Linux build does:
# one that loads VIZizoVive.dll by full path as the README says, and one built as MSVC builds a
# program (the MSVC ABI, an MSVC-compatible linker, the kit's VIZizoVive.lib) with the kit's
# bin folder on its PATH.
set -uo pipefail
wine_run=$1
kit_zip=$2
symbols_zip=$3
loader_host=$4
version_host=$5
objdump=$6
vizizovive=$7
examples=$8
version=$9
bits=${10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

kit_name=$(basename "$kit_zip" .zip)
mkdir "$work/unpacked" "$work/host"
check "the kit unpacks" unzip -q "$kit_zip" -d "$work/unpacked"
kit=$work/unpacked/$kit_name
for file in bin/VIZizoVive.dll bin/HandWriteDll.dll include/VIZizoVive.h \
    include/VIZizoVive_version.h include/HandWriteDll.h lib/VIZizoVive.lib lib/HandWriteDll.lib \
    lib/VIZizoVive.def lib/HandWriteDll.def lib/libVIZizoVive.dll.a README.md LICENSE; do
    check "the kit holds $file" test -s "$kit/$file"
done
check "KTSetCodePage is in the .def file" grep -qw KTSetCodePage "$kit/lib/VIZizoVive.def"

for dll in VIZizoVive HandWriteDll; do
    sections=$("$objdump" -h "$kit/bin/$dll.dll")
    check "$dll.dll has no debugging sections" bash -c "! grep -q ' \.debug_' <<< '$sections'"
    check "$dll.dll links its debugging information" grep -q ' \.gnu_debuglink ' <<< "$sections"
    check "$dll.dll has a version resource" \
        bash -c "'$objdump' -p '$kit/bin/$dll.dll' | grep -q 'Entry: ID: 0x000010,'"
    "$wine_run" "$version_host" "Z:$kit/bin/$dll.dll" 2> /dev/null | tr -d '\r' \
        > "$work/$dll.version"
    check "$dll.dll: fixed version $version.0" grep -qx "fixed $version.0" "$work/$dll.version"
    check "$dll.dll: FileVersion $version" grep -qx "FileVersion $version" "$work/$dll.version"
    check "$dll.dll: ProductName VIZizoVive" grep -qx "ProductName VIZizoVive" "$work/$dll.version"
    check "$dll.dll: OriginalFilename $dll.dll" \
        grep -qx "OriginalFilename $dll.dll" "$work/$dll.version"
done

check "the symbols unpack over the kit" unzip -q "$symbols_zip" -d "$work/unpacked"
for dll in VIZizoVive HandWriteDll; do
    check "$dll.dll.debug holds the debugging information" \
        bash -c "'$objdump' -h '$kit/bin/$dll.dll.debug' | grep -q ' \.debug_info '"
done

# The Linux build's output is the reference.
cp "$examples/input.txt" "$work/input.txt"
"$vizizovive" convert "$work/input.txt" "$work/linux.txt" --key "$examples/demo.key" \
    > /dev/null 2>&1
check "the Linux build converts the example" test -s "$work/linux.txt"

# A host alone in its folder loads the DLL by its full path, written with backslashes, as
# LOAD_WITH_ALTERED_SEARCH_PATH requires.
cp "$loader_host" "$work/host/"
host_exe=$work/host/$(basename "$loader_host")
dll_path="Z:$kit/bin/VIZizoVive.dll"
VIZIZOVIVE_DLL=${dll_path//\//\\} "$wine_run" "$host_exe" "Z:$examples/demo.key" \
    "Z:$work/input.txt" "Z:$work/by-path.txt" 2> "$work/by-path.err" | tr -d '\r' \
    > "$work/by-path.out"
check "a host in another folder loads the DLL by full path" \
    grep -qx "Z:$work/input.txt 0" "$work/by-path.out"
check "... and its output is the Linux build's" cmp -s "$work/linux.txt" "$work/by-path.txt"

# A host built as MSVC builds one, linked against the kit's VIZizoVive.lib.
if [ "$bits" = 64 ]; then
    triple=x86_64-pc-windows-msvc
    machine=i386:x86-64
    printf 'LIBRARY kernel32.dll\nEXPORTS\nGetEnvironmentVariableA\nGetStdHandle\nWriteFile\nExitProcess\n' \
        > "$work/kernel32.def"
else
    triple=i686-pc-windows-msvc
    machine=i386
    printf 'LIBRARY kernel32.dll\nEXPORTS\nGetEnvironmentVariableA@12\nGetStdHandle@4\nWriteFile@20\nExitProcess@4\n' \
        > "$work/kernel32.def"
fi
llvm-dlltool -m "$machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib"
check "the MSVC-ABI host compiles against the kit's header" \
    clang --target="$triple" -ffreestanding -fno-stack-protector -O2 -Wall -Wextra -Werror \
    -I"$kit/include" -c "$(dirname "$0")/msvc_host.c" -o "$work/msvc_host.obj"
check "... and links against the kit's VIZizoVive.lib" \
    lld-link -nologo -entry:HostMain -subsystem:console -nodefaultlib \
    -out:"$work/host/msvc_host.exe" "$work/msvc_host.obj" "$kit/lib/VIZizoVive.lib" \
    "$kit/lib/HandWriteDll.lib" "$work/kernel32.lib"
# A GIF laden with a comment, which the re-saver drops.
gifsicle --comment "HIDDEN COMMENT" "$examples/seal.gif" > "$work/laden.gif"
WINEPATH="Z:$kit/bin" VIZIZOVIVE_KEY_FILE="Z:$examples/demo.key" VIZIZOVIVE_HOST_GIF="Z:$work/laden.gif" \
    VIZIZOVIVE_HOST_INPUT="Z:$work/input.txt" VIZIZOVIVE_HOST_OUTPUT="Z:$work/msvc.txt" \
    "$wine_run" "$work/host/msvc_host.exe" 2> "$work/msvc.err" | tr -d '\r' > "$work/msvc.out"
check "the MSVC-ABI host re-saves through HandWriteDll.lib" grep -qx "resave 000" "$work/msvc.out"
check "... which drops the comment" bash -c "! grep -q HIDDEN '$work/laden.gif'"
check "the MSVC-ABI host converts (result 0)" grep -qx "result 000" "$work/msvc.out"
check "... through the kit's DLL of version $version" grep -qx "version $version" "$work/msvc.out"
check "... and its output is the Linux build's" cmp -s "$work/linux.txt" "$work/msvc.txt"

# A MinGW host built with the kit's pkg-config file, wherever the kit was unpacked, and its GNU
# import library.
if [ "$bits" = 64 ]; then
    mingw_gcc=x86_64-w64-mingw32-gcc
else
    mingw_gcc=i686-w64-mingw32-gcc
fi
flags=$(PKG_CONFIG_PATH=$kit/lib/pkgconfig PKG_CONFIG_LIBDIR= pkg-config --cflags --libs vizizovive)
check "the kit's pkg-config file names the unpacked kit" \
    grep -q -- "-I$kit/lib/pkgconfig/../../include" <<< "$flags"
# shellcheck disable=SC2086
check "a MinGW host builds against the kit" \
    "$mingw_gcc" -std=c99 -Wall -Wextra -Werror -o "$work/host/mingw_host.exe" \
    "$examples/host/host.c" $flags
WINEPATH="Z:$kit/bin" "$wine_run" "$work/host/mingw_host.exe" "Z:$examples/demo.key" \
    "Z:$work/input.txt" "Z:$work/mingw.txt" 2> /dev/null | tr -d '\r' > "$work/mingw.out"
check "the MinGW host converts" grep -qx "result 0" "$work/mingw.out"
check "... and its output is the Linux build's" cmp -s "$work/linux.txt" "$work/mingw.txt"

# A MinGW host of HandWriteDll's own, against the kit's libHandWriteDll.dll.a: the call that
# HandWriteDll.h declares (stdcall on 32-bit) links and runs.
cat > "$work/host/resaver_host.c" <<'HOST'
#include <stdio.h>
#include "HandWriteDll.h"
int main(int argc, char **argv) {
    if (argc != 3) {
        return 100;
    }
    printf("resave %d\n", SaveGifAsGif(argv[1], argv[2]));
    return 0;
}
HOST
check "a MinGW host links SaveGifAsGif from the kit's GNU import library" \
    "$mingw_gcc" -std=c99 -Wall -Wextra -Werror -I"$kit/include" -o "$work/host/resaver_host.exe" \
    "$work/host/resaver_host.c" -L"$kit/lib" -lHandWriteDll
cp "$examples/seal.gif" "$work/resave.gif"
WINEPATH="Z:$kit/bin" "$wine_run" "$work/host/resaver_host.exe" "Z:$work/resave.gif" \
    "Z:$work/resaved.gif" 2> /dev/null | tr -d '\r' > "$work/resaver.out"
check "... and re-saves through it" grep -qx "resave 0" "$work/resaver.out"

# The kit's CMake package: a MinGW project links its GNU import libraries, a project for the
# MSVC ABI its .lib files, and each host runs.
consumer=$(dirname "$0")/kit_consumer
cmake_consumer() {  # NAME TOOLCHAIN HOST-SOURCE [CMAKE-OPTIONS...]
    local name=$1 toolchain=$2 source=$3
    shift 3
    cmake -S "$consumer" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$consumer/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$kit" -DHOST_SOURCE="$source" "$@" \
        > "$work/$name.log" 2>&1 && cmake --build "$work/$name" >> "$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; return 1; }
}
check "a MinGW project builds against the kit's CMake package" cmake_consumer cmake-mingw \
    mingw-toolchain.cmake "$work/host/resaver_host.c" -DKIT_TRIPLE="${mingw_gcc%-gcc}"
check "... linking its GNU import libraries" test "$(cat "$work/cmake-mingw/import-libraries.txt")" \
    = "$(printf '%s\n' "$kit/lib/libVIZizoVive.dll.a" "$kit/lib/libHandWriteDll.dll.a")"
WINEPATH="Z:$kit/bin" "$wine_run" "$work/cmake-mingw/host.exe" "Z:$work/resave.gif" \
    "Z:$work/cmake-resaved.gif" 2> /dev/null | tr -d '\r' > "$work/cmake-mingw.out"
check "... and its host runs" grep -qx "resave 0" "$work/cmake-mingw.out"
check "a project for the MSVC ABI builds against the kit's CMake package" cmake_consumer \
    cmake-msvc msvc-toolchain.cmake "$(realpath "$(dirname "$0")")/msvc_host.c" \
    -DKIT_TRIPLE="$triple" -DKERNEL32_LIB="$work/kernel32.lib"
check "... linking the .lib import libraries" test "$(cat "$work/cmake-msvc/import-libraries.txt")" \
    = "$(printf '%s\n' "$kit/lib/VIZizoVive.lib" "$kit/lib/HandWriteDll.lib")"
WINEPATH="Z:$kit/bin" VIZIZOVIVE_KEY_FILE="Z:$examples/demo.key" \
    VIZIZOVIVE_HOST_INPUT="Z:$work/input.txt" VIZIZOVIVE_HOST_OUTPUT="Z:$work/cmake-msvc.txt" \
    "$wine_run" "$work/cmake-msvc/host.exe" 2> /dev/null | tr -d '\r' > "$work/cmake-msvc.out"
check "... and its host converts (result 0)" grep -qx "result 000" "$work/cmake-msvc.out"
check "... to the Linux build's output" cmp -s "$work/linux.txt" "$work/cmake-msvc.txt"
finish
