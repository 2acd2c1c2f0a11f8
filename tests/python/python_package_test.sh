#!/usr/bin/env bash
# The Python package as an operator installs it: the platform wheel the build made, with the
# library inside, goes into a fresh virtual environment with pip and no network and converts
# there, on this system and on one without giflib; then its tests run against the library.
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

platform=$("$python" -c "import sysconfig; print(sysconfig.get_platform().replace('-', '_').replace('.', '_'))")
case $(basename "$wheel") in
    vizizovive-"$version"-py3-none-"$platform".whl) ;;
    *) echo "FAILED: the wheel is not this platform's ($platform): $wheel"; exit 1 ;;
esac

# What a user does after pip install, in a virtual environment of nothing but the wheel: the
# package converts the example with the library it carries, to the command's bytes, and its
# help reads. Once on this system, once on an overlay of it without giflib or any VIZizoVive
# package, where only what the wheel carries can serve.
"$command" convert "$source/examples/input.txt" "$work/expected.txt" \
    --key "$source/examples/demo.key" > /dev/null
mkdir "$work/user"
cp "$wheel" "$source/examples/input.txt" "$source/examples/demo.key" "$work/user/"
cat > "$work/user/as_a_user.sh" << 'USER'
python3 -m venv seal-env
seal-env/bin/pip install --no-index --quiet ./vizizovive-*.whl
seal-env/bin/python -c "
import vizizovive
vizizovive.set_payload_key(open('demo.key', 'rb').read())
vizizovive.convert('input.txt', 'merge-data.txt')
print(vizizovive.library_path())
" > converted.txt
seal-env/bin/python -c "import pydoc, vizizovive; print(pydoc.render_doc(vizizovive, renderer=pydoc.plaintext))" > help.txt
USER
check_user_run() {  # FOLDER WHERE
    local folder=$1 where=$2
    cmp -s "$work/expected.txt" "$folder/merge-data.txt" ||
        { echo "FAILED: $where: the wheel's conversion differs from the command's"; return 1; }
    grep -q "/seal-env/lib/python3[^/]*/site-packages/vizizovive/libVIZizoVive.so.1$" \
        "$folder/converted.txt" ||
        { echo "FAILED: $where: not the wheel's library: $(cat "$folder/converted.txt")"; return 1; }
    grep -q "convert_text" "$folder/help.txt" ||
        { echo "FAILED: $where: help(vizizovive) does not read"; return 1; }
}
(cd "$work/user" && PATH=/usr/bin:$PATH bash -e as_a_user.sh) ||
    { echo "FAILED: the wheel does not install and convert in a fresh virtual environment"; exit 1; }
check_user_run "$work/user" "in a fresh virtual environment"
# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
if can_overlay_this_system; then
    mkdir "$work/bare" "$work/bare-results"
    cp "$work/user"/{*.whl,input.txt,demo.key,as_a_user.sh} "$work/bare/"
    cat > "$work/bare.sh" << 'BARE'
dpkg --purge --force-depends libgif7 > /dev/null 2>&1
! ls /usr/lib/*/libgif.so.7 2> /dev/null
! dpkg -s libvizizovive1 > /dev/null 2>&1
cd /srv/work && bash -e as_a_user.sh
cp merge-data.txt converted.txt help.txt /srv/results/
BARE
    on_an_overlay_of_this_system "$work/bare.sh" "$work/bare" "$work/bare-results" ||
        { echo "FAILED: the wheel does not convert on a system without giflib"; exit 1; }
    check_user_run "$work/bare-results" "on a system without giflib"
elif [ -n "${CI:-}" ]; then
    echo "FAILED: no mount namespace for the system without giflib, which CI's run must have"
    exit 1
else
    echo "skipped: the wheel on a system without giflib: no mount namespace can be made"
fi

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
