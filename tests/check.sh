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
