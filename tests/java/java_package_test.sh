#!/usr/bin/env bash
# The Java package as a Maven user takes it, offline, against Debian's Maven repository (its
# plugins, JNA and JUnit 5, as links in a local repository of the test's own): mvn -o test runs
# the package's JUnit 5 tests against the library it carries; the built jar and its pom are
# installed with mvn -o install:install-file; the example project in examples/java builds with
# mvn -o against it and its program converts the example record to the C host's bytes.
#   java_package_test.sh JAVA-TREE JAR POM C-HOST COMMAND SOURCE VERSION
set -uo pipefail
java_tree=$1
jar=$2
pom=$3
c_host=$4
command=$5
source=$6
version=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp HOME=$work/home
mkdir -p "$TMPDIR" "$HOME"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
# shellcheck source=../refused_records.sh
source "$(dirname "$0")/../refused_records.sh"

repository=$work/repository
cp -rs /usr/share/maven-repo "$repository"
maven() {  # LOG ARGUMENTS...: mvn offline, quiet, into the test's repository
    local log=$1
    shift
    mvn -o -q -B -Dmaven.repo.local="$repository" "$@" > "$log" 2>&1 || { cat "$log"; return 1; }
}

examples=$source/examples
cp "$examples/input.txt" "$work/input.txt"
"$c_host" "$examples/demo.key" "$work/input.txt" "$work/expected.txt" > /dev/null 2>&1
make_refused_records "$command" "$examples" "$work/refused"

cp -r "$java_tree/src" "$java_tree/pom.xml" "$work/" && mkdir "$work/binding" &&
    mv "$work/src" "$work/pom.xml" "$work/binding/"
check "mvn -o test runs the package's JUnit 5 tests" maven "$work/test.log" \
    -f "$work/binding/pom.xml" test -Dvizizovive.test.input="$work/input.txt" \
    -Dvizizovive.test.key="$examples/demo.key" -Dvizizovive.test.expected="$work/expected.txt" \
    -Dvizizovive.test.refused="$work/refused" -Dvizizovive.test.version="$version"
check "... none of them skipped" bash -c "grep -h '<testsuite ' \
    '$work'/binding/target/surefire-reports/TEST-*.xml | grep -q 'skipped=\"0\"'"

check "the jar installs into a Maven repository with its pom" maven "$work/install.log" \
    install:install-file -Dfile="$jar" -DpomFile="$pom"
check "... as org.vizizovive:vizizovive:$version" \
    test -s "$repository/org/vizizovive/vizizovive/$version/vizizovive-$version.jar"
cp -r "$examples/java" "$work/example"
check "the example Maven project builds offline against it" maven "$work/example.log" \
    -f "$work/example/pom.xml" package
check "and its program converts the example record" maven "$work/run.log" \
    -f "$work/example/pom.xml" exec:java \
    -Dexec.args="$examples/demo.key $work/input.txt $work/converted.txt"
check "... to the C host's bytes" cmp -s "$work/expected.txt" "$work/converted.txt"
check "... with the library from the jar, in a folder of its own that is gone after" \
    bash -c "test -z \"\$(find '$TMPDIR' -mindepth 1 -name 'vizizovive-*')\""
finish
