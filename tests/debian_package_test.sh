#!/usr/bin/env bash
# The Debian packages as a Debian user takes them: cpack -G DEB in the build folder makes
# libvizizovive1, libvizizovive-dev and vizizovive; each extracts into a scratch root, where the
# command converts the example record and a C host built against the extracted headers and
# library does too, byte for byte as the build itself. The declared dependencies, the soname
# and the versioned exports are checked, and lintian, where installed, finds no error. Then apt
# installs them, as the README says, on an overlay of this machine's own system, where the key
# in /etc/vizizovive serves a host and the command that name none.
set -uo pipefail
build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

check "cpack -G DEB makes the packages" \
    bash -c "cd '$build' && cpack -G DEB -B '$work/packages' > '$work/cpack.log' 2>&1"
runtime=$work/packages/libvizizovive1_${version}-1_amd64.deb
development=$work/packages/libvizizovive-dev_${version}-1_amd64.deb
command=$work/packages/vizizovive_${version}-1_amd64.deb
for package in "$runtime" "$development" "$command"; do
    check "$(basename "$package") exists" test -s "$package"
    check "$(basename "$package") extracts" dpkg-deb -x "$package" "$work/root"
    check "$(basename "$package") has a copyright file" \
        test -s "$work/root/usr/share/doc/$(dpkg-deb -f "$package" Package)/copyright"
done

depends() { dpkg-deb -f "$1" Depends; }
check "the runtime depends on giflib" grep -q 'libgif7' <<< "$(depends "$runtime")"
check "the development files depend on this runtime" \
    grep -q "libvizizovive1 (= ${version}-1)" <<< "$(depends "$development")"
check "the command depends on this runtime" \
    grep -q "libvizizovive1 (= ${version}-1)" <<< "$(depends "$command")"
check "the command depends on pugixml" grep -q 'libpugixml1v5' <<< "$(depends "$command")"
check "the runtime declares its shared libraries" \
    bash -c "dpkg-deb -I '$runtime' shlibs | grep -q '^libVIZizoVive 1 libvizizovive1'"
# Its postinst makes the system's key folder, root's and 0755, in a root of its own here.
dpkg-deb -e "$runtime" "$work/control"
sed 's|/etc/vizizovive|$ROOT/etc/vizizovive|g' "$work/control/postinst" > "$work/postinst"
mkdir -p "$work/scripts-root/etc"
check "the runtime package's postinst makes the key folder" bash -c \
    "ROOT='$work/scripts-root' sh '$work/postinst' configure &&
    test \"\$(stat -c %a:%U '$work/scripts-root/etc/vizizovive')\" = 755:root"
check "and its postrm removes it on purge where it is empty" bash -c \
    "sed 's|/etc/vizizovive|$work/scripts-root/etc/vizizovive|g' '$work/control/postrm' |
    sh -s purge && test ! -e '$work/scripts-root/etc/vizizovive'"

libdir=$(dirname "$(find "$work/root" -name 'libVIZizoVive.so.1' | head -n 1)")
check "the library's soname is libVIZizoVive.so.1" \
    bash -c "objdump -p '$libdir/libVIZizoVive.so.1' | grep -qE 'SONAME +libVIZizoVive\.so\.1$'"
check "the library is stripped" bash -c "! objdump -h '$libdir/libVIZizoVive.so.1' | grep -q debug_info"
exports=$(objdump -T "$libdir/libVIZizoVive.so.1" | grep ' KT')
check "KTConverToBStyleMergeData is exported with its version" \
    grep -qE 'VIZIZOVIVE_1 +KTConverToBStyleMergeData$' <<< "$exports"
check "every export is versioned" bash -c "! grep -v VIZIZOVIVE_1 <<< '$exports'"
check "SaveGifAsGif is exported with its version" \
    bash -c "objdump -T '$libdir/libHandWriteDll.so.1' | grep -qE 'HANDWRITEDLL_1 +SaveGifAsGif$'"

# The reference: the build's own command.
cp "$source/examples/input.txt" "$work/input.txt"
"$build/tools/vizizovive" convert "$work/input.txt" "$work/reference.txt" \
    --key "$source/examples/demo.key" > /dev/null
check "the packaged command runs from the scratch root" \
    bash -c "'$work/root/usr/bin/vizizovive' convert '$work/input.txt' '$work/command.txt' \
        --key '$source/examples/demo.key' 2>&1 | grep -q '^result 0:'"
check "... and gives the build's output" cmp -s "$work/reference.txt" "$work/command.txt"
check "its manual page is there" test -s "$work/root/usr/share/man/man1/vizizovive-convert.1.gz"

# A C host against the extracted development package, found by pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
check "a C host builds against the package" \
    cc -std=c99 -Wall -Wextra -Werror -o "$work/host" "$source/examples/host/host.c" \
    $(pkg-config --define-prefix --cflags --libs vizizovive)
check "the host binds the versioned export" \
    bash -c "objdump -T '$work/host' | grep -q 'KTConverToBStyleMergeData'" 
check "... of version VIZIZOVIVE_1" \
    bash -c "objdump -T '$work/host' | grep KTConverToBStyleMergeData | grep -q VIZIZOVIVE_1"
LD_LIBRARY_PATH=$libdir "$work/host" "$source/examples/demo.key" "$work/input.txt" \
    "$work/host.txt" > "$work/host.out" 2> /dev/null
check "the host converts with LD_LIBRARY_PATH at the root's library folder" \
    grep -qx "result 0" "$work/host.out"
check "... and gives the build's output" cmp -s "$work/reference.txt" "$work/host.txt"

# On a Debian host: the README's apt command, as written, installs the three packages; the
# administrator puts the key in /etc/vizizovive, which the postinst made; a host built with the
# README's pkg-config line that names no key converts, and so does the command without --key;
# apt purge takes the folder away again. The host is this machine's own system under an
# overlay whose upper layer is a tmpfs in a mount namespace of the test's own, entered with
# chroot: the real system is never written.
readme_install=$(sed -n '/^apt install /,/[^\\]$/p' "$source/README.md")
readme_compile=$(sed -n '/^## Installing and building with it$/,/^## /p' "$source/README.md" |
    grep -m1 '^cc host.c .*[^\\]$')
check "the README shows how to install and how to compile" \
    test -n "$readme_install" -a -n "$readme_compile"
cat > "$work/keyless_host.c" << 'HOST'
#include <stdio.h>
#include <VIZizoVive.h>
int main(int argc, char **argv) {
    if (argc != 3) {
        return 2;
    }
    printf("result %d\n", KTConverToBStyleMergeData(argv[1], argv[2]));
    return 0;
}
HOST
results=$work/debian-host
status_before=$(md5sum < /var/lib/dpkg/status)
host_files=$work/on-the-host
mkdir -p "$results" "$host_files/build/release/packages" "$host_files/keys"
cp "$work"/packages/*.deb "$host_files/build/release/packages/"
cp "$work/input.txt" "$work/keyless_host.c" "$host_files/"
cp "$source/examples/demo.key" "$host_files/keys/"
cat > "$work/on_the_host.sh" << SCRIPT
cd /srv/work
$readme_install
stat -c %a:%U /etc/vizizovive > /srv/results/folder
install -m 0600 keys/demo.key /etc/vizizovive/VIZizoVive.key
cp keyless_host.c host.c
$readme_compile
./a.out input.txt host.txt > /srv/results/host.out 2>&1 || true
cp host.txt /srv/results/ || true
env -u VIZIZOVIVE_KEY_FILE vizizovive convert input.txt command.txt > /srv/results/command.out 2>&1 || true
cp command.txt /srv/results/ || true
rm /etc/vizizovive/VIZizoVive.key
apt-get purge -y vizizovive libvizizovive-dev libvizizovive1
if test -e /etc/vizizovive; then echo kept; else echo gone; fi > /srv/results/after-purge
SCRIPT
if can_overlay_this_system; then
    on_an_overlay_of_this_system "$work/on_the_host.sh" "$host_files" "$results"
    check "apt installs the packages as the README says" \
        grep -q "^Setting up vizizovive " "$results/script.log"
    check "and the postinst makes /etc/vizizovive, root's and 0755" \
        test "$(cat "$results/folder" 2> /dev/null)" = 755:root
    check "with the key there, a host built as the README says and naming no key converts" \
        grep -qx "result 0" "$results/host.out"
    check "... to the build's output" cmp -s "$work/reference.txt" "$results/host.txt"
    check "and the installed command without --key converts" grep -q "^result 0:" "$results/command.out"
    check "... to the build's output" cmp -s "$work/reference.txt" "$results/command.txt"
    check "apt purge removes the emptied key folder" \
        test "$(cat "$results/after-purge" 2> /dev/null)" = gone
    check "and the real system was never written" \
        bash -c "test '$status_before' = \"\$(md5sum < /var/lib/dpkg/status)\" &&
            test ! -e /etc/vizizovive/VIZizoVive.key"
else
    skip "a Debian host with the key in /etc/vizizovive" "no mount namespace can be made (needs root)"
fi

if command -v lintian > /dev/null; then
    lintian "$runtime" "$development" "$command" > "$work/lintian.txt" 2>&1
    check "lintian finds no error" bash -c "! grep '^E:' '$work/lintian.txt'"
    grep '^E:' "$work/lintian.txt"
else
    skip "lintian finds no error" "lintian is not installed (scripts/install-deps installs it)"
fi
finish
