#!/usr/bin/env bash
# No function of the shipped code is left unused: Debian's cppcheck, with its unusedFunction
# check, over the library's folders, the re-saver and the command, once as they are built for
# POSIX and once as they are built for Windows. The test seams (VIZIZOVIVE_TEST_SEAMS) are left
# out, as the shipped build leaves them out; a function kept for the tests alone carries a
# "cppcheck-suppress unusedFunction" line that says why.
#
#   unused_functions_test.sh SOURCE
set -uo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

if ! command -v cppcheck > /dev/null; then
    skip "no function is unused" "cppcheck is not installed (scripts/install-deps build)"
    finish
    exit
fi

cd "$source_dir" || exit 1
shared=()
for folder in platform encodings secrets xml conversion export handwrite tools; do
    for file in "$folder"/*.cpp; do
        case $file in
            platform/test_seams.cpp | handwrite/*_posix.cpp | handwrite/*_win32.cpp) ;;
            *) shared+=("$file") ;;
        esac
    done
done

unused() {  # SIDE DEFINITION FILES...: cppcheck's findings, in WORK/SIDE.log
    local side=$1 definition=$2
    shift 2
    cppcheck --enable=unusedFunction --inline-suppr --quiet --std=c++17 \
        -I include -I . -U VIZIZOVIVE_TEST_SEAMS "$definition" \
        "${shared[@]}" "$@" > "$work/$side.log" 2>&1
    grep "unusedFunction" "$work/$side.log"
}
none_unused() {  # SIDE DEFINITION FILES...
    ! unused "$@"
}
check "no function of the POSIX build is unused" none_unused posix -U_WIN32 \
    platform/posix/*.cpp tools/posix/*.cpp handwrite/*_posix.cpp
check "no function of the Windows build is unused" none_unused win32 -D_WIN32 \
    platform/win32/*.cpp tools/win32/*.cpp handwrite/*_win32.cpp

# The check itself finds a function that nothing calls.
mkdir "$work/planted"
printf 'namespace vizizovive {\nint NothingCallsThis() { return 1; }\n}\n' > "$work/planted/planted.cpp"
shared+=("$work/planted/planted.cpp")
check "a function that nothing calls is found" bash -c \
    "$(declare -f unused); $(declare -p shared work); unused posix -U_WIN32 platform/posix/*.cpp \
    tools/posix/*.cpp handwrite/*_posix.cpp | grep -q NothingCallsThis"
finish
