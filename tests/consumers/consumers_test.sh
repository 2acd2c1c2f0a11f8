#!/usr/bin/env bash
# VIZizoVive as other projects take it: nested with add_subdirectory (also in a parent's
# sanitizer build at -O1 with strict warnings, none of which may become errors here), through
# FetchContent, configured at the top level with no build type, and cross-configured with the
# toolchain file alone. Each nested build converts the example record through the example host.
#
#   consumers_test.sh SOURCE
set -uo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
jobs=$(nproc)
# The conversion opens its input without sharing: this script reads its own copy.
cp -r "$source_dir/examples" "$work/examples"
examples=$work/examples

# shellcheck source=../check.sh
source "$source_dir/tests/check.sh"

nested_build() {  # NAME CONSUMER [CMAKE-ARGUMENTS...]
    local name=$1 consumer=$2
    shift 2
    cmake -S "$source_dir/tests/consumers/$consumer" -B "$work/$name" \
        -DVIZIZOVIVE_SOURCE="$source_dir" "$@" > "$work/$name.log" 2>&1 &&
        cmake --build "$work/$name" -j "$jobs" >> "$work/$name.log" 2>&1 &&
        "$work/$name/host" "$examples/demo.key" "$examples/input.txt" "$work/$name.out" \
            > "$work/$name.result" 2> /dev/null &&
        grep -qx "result 0" "$work/$name.result" || { tail -30 "$work/$name.log"; return 1; }
}

check "add_subdirectory builds the libraries and converts" nested_build plain subdirectory
sanitizer_flags="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -Wshadow"
check "add_subdirectory in a parent's sanitizer build at -O1 with strict warnings" \
    nested_build sanitized subdirectory -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$sanitizer_flags" -DCMAKE_CXX_FLAGS="$sanitizer_flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined
check "the parent's warnings are no errors of this project" \
    bash -c "! grep -q 'Werror' '$work/sanitized/CMakeCache.txt' &&
             ! grep -rq -- '-Werror' '$work/sanitized/vizizovive/CMakeFiles' 2> /dev/null"
check "a nested build has no tests or tools" bash -c "! grep -q 'vizizovive_tests\|tools/vizizovive' \
    '$work/plain/vizizovive/Makefile'"
# The archives of the platform and secrets layers are what HandWriteDll is linked from.
check "and builds the two libraries only, none of the tests', the command's or the seamed archives" \
    bash -c "test -z \"\$(find '$work/plain/vizizovive' -name '*.a' \
    ! -name 'libvizizovive_platform_archive.a' ! -name 'libvizizovive_secrets_archive.a' \
    -o -path '*_seamed.dir*' -name '*.o')\""
check "FetchContent builds the libraries and converts" nested_build fetched fetchcontent

# At the top level: Release when no build type is given.
cmake -S "$source_dir" -B "$work/top" -DVIZIZOVIVE_BUILD_TESTS=OFF > "$work/top.log" 2>&1
check "a plain configure builds Release" grep -qx "CMAKE_BUILD_TYPE:STRING=Release" \
    "$work/top/CMakeCache.txt"
cmake -S "$source_dir" -B "$work/no-tests" -DBUILD_TESTING=OFF > "$work/no-tests.log" 2>&1
check "BUILD_TESTING=OFF turns the tests off" grep -qx "VIZIZOVIVE_BUILD_TESTS:BOOL=OFF" \
    "$work/no-tests/CMakeCache.txt"

# A cross build with the toolchain file alone: it configures the command for Windows too. It
# needs the cross compiler and giflib's and pugixml's sources, which scripts/install-deps brings.
cross="the toolchain file alone configures a cross build"
if ! command -v i686-w64-mingw32-g++ > /dev/null; then
    skip "$cross" "there is no i686-w64-mingw32-g++ (scripts/install-deps installs it)"
elif [ ! -f "$source_dir/build/deps/giflib/gif_lib.h" ]; then
    skip "$cross" "giflib's source is not fetched into build/deps (scripts/install-deps does it)"
else
    check "$cross" cmake -S "$source_dir" \
        -B "$work/cross" --toolchain "$source_dir/cmake/toolchain-mingw32.cmake" \
        -DVIZIZOVIVE_BUILD_TESTS=OFF > "$work/cross.log" 2>&1
    if [ -f "$source_dir/build/deps/pugixml/src/pugixml.cpp" ]; then
        check "and the Windows command with it" bash -c "test -f '$work/cross/tools/Makefile' &&
            ! grep -q 'tools are off\|command is not built' '$work/cross.log'"
    else
        check "and says that the Windows command is not built without pugixml's source" \
            grep -q "the Windows command is not built" "$work/cross.log"
    fi
fi

finish
