#!/usr/bin/env bash
# The Windows build's Python wheel as pip judges it: installable for its own platform (win32 or
# win_amd64) and refused for another, holding the package and the two DLLs of this build, byte
# for byte, beside the package's __init__.py, where the package looks first. (No Windows Python
# runs here: the package's Windows side is the same code that the Linux wheel's tests run.)
#
#   python_wheel_test.sh PYTHON WHEEL PLATFORM VIZIZOVIVE-DLL HANDWRITE-DLL
set -uo pipefail
python=$1
wheel=$2
platform=$3
library=$4
handwrite=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

pip_for() {  # PLATFORM TARGET
    "$python" -m pip install --quiet --no-index --no-deps --only-binary=:all: --platform "$1" \
        --target "$2" "$wheel" > "$work/pip.log" 2>&1
}
check "the wheel is named for $platform" test "$(basename "$wheel")" = \
    "$(basename "$wheel" | sed "s/-py3-none-.*//")-py3-none-$platform.whl"
check "pip installs it for $platform" pip_for "$platform" "$work/installed"
refused_for() { ! pip_for "$1" "$work/$1"; }
check "and refuses it for Linux" refused_for linux_x86_64
check "the package's own code is there" test -s "$work/installed/vizizovive/__init__.py"
check "VIZizoVive.dll beside it is this build's" \
    cmp -s "$library" "$work/installed/vizizovive/VIZizoVive.dll"
check "HandWriteDll.dll beside it is this build's" \
    cmp -s "$handwrite" "$work/installed/vizizovive/HandWriteDll.dll"
check "nothing else native rides along" test "$(find "$work/installed/vizizovive" -name '*.dll' |
    wc -l)" -eq 2
finish
