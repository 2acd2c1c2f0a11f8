#!/usr/bin/env bash
# The Python package as an operator installs it: the wheel the build made goes into a fresh
# virtual environment with pip and no network, and its tests run there against the library.
#   python_package_test.sh PYTHON WHEEL LIBRARY HANDWRITE-LIBRARY C-HOST COMMAND SOURCE VERSION
set -euo pipefail
python=$1
wheel=$2
library=$3
handwrite=$4
c_host=$5
command=$6
source=$7
version=$8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

case $(basename "$wheel") in
    vizizovive-"$version"-py3-none-any.whl) ;;
    *) echo "FAILED: the wheel is not one for every Python 3: $wheel"; exit 1 ;;
esac
# Debian's pytest comes from the system's packages; vizizovive only from the wheel.
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-deps --quiet "$wheel"
# shellcheck source=../refused_records.sh
source "$(dirname "$0")/../refused_records.sh"
make_refused_records "$command" "$source/examples" "$work/refused"
cd "$work"
VIZIZOVIVE_LIBRARY=$library VIZIZOVIVE_HANDWRITE_LIBRARY=$handwrite VIZIZOVIVE_C_HOST=$c_host \
    VIZIZOVIVE_REFUSED_RECORDS=$work/refused \
    VIZIZOVIVE_EXAMPLES=$source/examples VIZIZOVIVE_VERSION=$version \
    "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/tests/python"
