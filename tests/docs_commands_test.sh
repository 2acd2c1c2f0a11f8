#!/usr/bin/env bash
# The commands of the README and docs/ run as written. The C block under "Calling it from C"
# is compiled against the build and run; every line of the README's and docs' sh blocks
# (continuations joined, comments dropped) is run here as written, each in a folder of the
# test's own that holds a copy of examples/, with the build's command first on PATH and HOME in
# the test's folder; a line that cannot run here (it builds the project, installs packages on
# the system, or runs the test command itself) must be one that the test command runs as
# written elsewhere: the ledger below names the file that runs it and the words that file
# holds, so a documented command that nothing runs, or a ledger entry gone stale, fails.
#
#   docs_commands_test.sh VIZIZOVIVE SOURCE LIBRARY PACKAGES INCLUDE-FOLDER...
set -uo pipefail
vizizovive=$(realpath "$1")
source_dir=$(realpath "$2")
library=$(realpath "$3")
packages=$4
shift 4
includes=()
for folder in "$@"; do
    includes+=("-I$folder")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/bin" "$work/run" "$work/home"

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

ln -s "$vizizovive" "$work/bin/vizizovive"
cp -r "$source_dir/examples" "$work/run/examples"
mkdir -p "$work/run/build/release"
ln -s "$(realpath -m "$packages")" "$work/run/build/release/packages"

# The ledger: a documented line (an extended regular expression), the file of the project that
# runs it as written, and words that file holds.
ledger() {
    cat << 'LEDGER'
^scripts/demo$	scripts/test	scripts/demo
^scripts/install-deps( build)?$	scripts/demo	scripts/install-deps build
^cmake --preset (release|mingw32|mingw64|fuzz) && cmake --build --preset \1 -j$	scripts/test	cmake --build --preset "$preset" -j
^cmake --preset release && cmake --build --preset release -j && ctest --preset release$	scripts/test	ctest --preset "$preset"
^\(cd build/release && cpack -G DEB\)$	tests/debian_package_test.sh	cpack -G DEB
^apt install \./build/release/packages/	tests/debian_package_test.sh	sed -n '/^apt install /
^cc host\.c \$\(pkg-config --cflags --libs vizizovive\)$	tests/debian_package_test.sh	grep -m1 '^cc host.c
^cmake --install build/release --prefix /opt/vizizovive$	tests/install_test.sh	cmake --install "$build" --prefix
^cc host\.c \$\(pkg-config --cflags --libs vizizovive\) -Wl,-rpath,"\$\(pkg-config --variable=libdir vizizovive\)"$	tests/install_test.sh	$(pkg-config --cflags --libs vizizovive) -Wl,-rpath,"$(pkg-config --variable=libdir vizizovive)"
^LD_LIBRARY_PATH=/opt/vizizovive/lib \./host$	tests/install_test.sh	LD_LIBRARY_PATH=$libdir
^scripts/test$	.ci/run	exec scripts/test
^nuget install VIZizoVive\.Net -Source	tests/dotnet/dotnet_package_test.sh	nuget install VIZizoVive.Net
^mcs -r:packages/VIZizoVive\.Net\.[0-9.]+/lib/net45/VIZizoVive\.Net\.dll	tests/dotnet/dotnet_package_test.sh	mcs -nologo -warnaserror+ -r:"$assembly_folder/VIZizoVive.Net.dll"
^MONO_PATH=packages/VIZizoVive\.Net\.[0-9.]+/lib/net45 mono 	tests/dotnet/dotnet_package_test.sh	MONO_PATH="$assembly_folder"
^mvn install:install-file -Dfile=build/release/packages/vizizovive-[0-9.]+\.jar -DpomFile=	tests/java/java_package_test.sh	install:install-file -Dfile="$jar" -DpomFile="$pom"
^\(cd examples/java && mvn package exec:java -Dexec.args=	tests/java/java_package_test.sh	-f "$work/example/pom.xml" exec:java
^bench/run$	bench/run	--benchmark_repetitions=${REPETITIONS:-7}
^mkdir -p /tmp/corpus && cp fuzz/corpus/xml_doc/\* /tmp/corpus/$	fuzz/run_fuzzer.sh	cp "$seeds"/* "$run/corpus/"
^build/fuzz/fuzz/xml_doc_fuzzer -max_total_time=3600 /tmp/corpus$	fuzz/run_fuzzer.sh	-max_total_time=
LEDGER
}

# Each line of each sh block of FILE, continuations joined and trailing comments dropped.
command_lines() {
    awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$1" |
        sed -e 's/[[:space:]]\+#[^"'"'"']*$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' |
        awk '{ if (sub(/\\$/, "")) { held = held $0; next } print held $0; held = "" }' |
        sed 's/[[:space:]]\+/ /g'
}

# Lines that run here: the command's, and the shell's own around them.
runs_here() {
    local here='^(vizizovive|mkdir records|find examples|python3 -m venv|~/seal-env/bin/pip) '
    [[ $1 =~ $here ]]
}

in_ledger() {
    local line=$1 pattern file words
    while IFS=$'\t' read -r pattern file words; do
        if [[ $line =~ $pattern ]]; then
            grep -qF -- "$words" "$source_dir/$file" && return 0
            echo "ledger: $file no longer holds: $words"
            return 1
        fi
    done < <(ledger)
    echo "no test runs this documented command: $line"
    return 1
}

can_make_venvs=$(python3 -c "import ensurepip" 2> /dev/null && echo yes)
for document in "$source_dir/README.md" "$source_dir"/docs/*.md; do
    name=${document#"$source_dir"/}
    while IFS= read -r line; do
        if ! runs_here "$line"; then
            check "$name: run elsewhere as written: $line" in_ledger "$line"
        elif [[ $line =~ (venv|pip) ]] && [ "$can_make_venvs" != yes ]; then
            skip "$name: $line" "Debian's python3-venv is not installed"
        else
            check "$name: runs as written: $line" bash -c "cd '$work/run' &&
                export HOME='$work/home' PIP_NO_INDEX=1 PATH='$work/bin':\$PATH && {
                $line
                } > '$work/last.log' 2>&1 || { cat '$work/last.log'; false; }"
        fi
    done < <(command_lines "$document")
done
check "and the first commands convert the records" test -s "$work/run/merged/second.txt"
if [ "$can_make_venvs" = yes ]; then
    check "the documented wheel imports in its environment" \
        "$work/home/seal-env/bin/python" -c "import vizizovive"
fi

sed -n '/^## Calling it from C$/,/^## /p' "$source_dir/README.md" |
    sed -n '/^```c$/,/^```$/p' | sed '1d;$d' > "$work/host.c"
check "the README's first host compiles" cc -std=c99 -Wall -Wextra -Werror "${includes[@]}" \
    -o "$work/host" "$work/host.c" "$library" -Wl,-rpath,"$(dirname "$library")"
check "and converts the example as written" bash -c "cd '$work/run' && '$work/host' &&
    '$vizizovive' show merge-data.txt > /dev/null"
finish
