#!/usr/bin/env bash
# The rules for other users' links and files in shared folders are the library's own, whatever
# the kernel's fs.protected_symlinks says: the shared-folder cases of the unit tests and the
# command's safety script run once with the setting off and once on. The setting is the
# machine's, so ctest runs this test alone, and the former value is put back on every way out.
#
#   each_link_protection.sh UNIT-TESTS VIZIZOVIVE EXAMPLES
set -uo pipefail
unit_tests=$1
vizizovive=$2
examples=$3
setting=/proc/sys/fs/protected_symlinks

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

former=$(cat "$setting" 2> /dev/null)
if [ -z "$former" ] || ! (echo "$former" > "$setting") 2> /dev/null; then
    skip "each fs.protected_symlinks" "$setting cannot be set here (not root, or /proc/sys is read-only)"
    finish
    exit
fi
trap 'echo "$former" > "$setting"' EXIT

for value in 0 1; do
    echo "$value" > "$setting"
    check "the kernel takes fs.protected_symlinks=$value" test "$(cat "$setting")" = "$value"
    check "the shared-folder cases pass with fs.protected_symlinks=$value" \
        "$unit_tests" --gtest_filter='SharedFolder.*' --gtest_brief=1
    check "the command's safety script passes with fs.protected_symlinks=$value" \
        bash "$(dirname "$0")/../tools/command_safety_test.sh" "$vizizovive" "$examples"
done
finish
