# Sourced by the test scripts: check NAME COMMAND... counts COMMAND's success or failure, and
# finish prints the closing count line and gives the status.
passed=0
failures=0

check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}

# The conversion opens its input without sharing, so scripts that run at once each read their
# own copy of the examples: use_own_examples WORK sets examples to a copy below WORK.
use_own_examples() {
    cp -r "$examples" "$1/examples"
    examples=$1/examples
}
