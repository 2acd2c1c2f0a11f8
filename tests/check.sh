# Sourced by the test scripts: check NAME COMMAND... counts COMMAND's success or failure, skip
# NAME REASON counts a part left out for a missing prerequisite, and finish prints the closing
# count line and gives the status.
passed=0
failures=0
skipped=0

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

# A contributor's machine may lack what only scripts/install-deps (without "build") brings; CI's
# full run (CI set) has it all, so a part skipped there is a failure.
skip() {
    local name=$1 reason=$2
    if [ -n "${CI:-}" ]; then
        echo "FAILED: $name: $reason, which CI's full run must have"
        failures=$((failures + 1))
    else
        echo "skipped: $name: $reason"
        skipped=$((skipped + 1))
    fi
}

finish() {
    if [ "$skipped" -gt 0 ]; then
        echo "$passed passed, $failures failed, $skipped skipped"
    else
        echo "$passed passed, $failures failed"
    fi
    [ "$failures" -eq 0 ]
}

# Tests that convert at once must not share a temporary folder, so each takes one of its own:
# TMPDIR=$work/tmp. Beside Wine, whose server keeps its socket below TMPDIR (and every Windows
# program of a run must reach the one server), the Linux command gets its own through a wrapper
# instead: vizizovive=$(in_own_temporary_folder "$vizizovive" WORK).
in_own_temporary_folder() {
    local program folder=$2/linux-tmp wrapper
    program=$(realpath "$1")
    wrapper=$2/linux-bin/$(basename "$program")
    mkdir -p "$folder" "$2/linux-bin"
    printf '#!/usr/bin/env bash\nTMPDIR=%q exec %q "$@"\n' "$folder" "$program" > "$wrapper"
    chmod +x "$wrapper"
    echo "$wrapper"
}

# Every --json document that a test has the command print is checked against its schema in
# tools/schemas with Debian's python3-jsonschema: vizizovive=$(json_checked "$vizizovive" WORK)
# gives a wrapper that runs the command, validates what it printed on standard output when
# --json was given, and passes it on; json_outputs_valid (a check, at the end) says whether
# every one validated. Without python3-jsonschema the wrapper passes the output on unchecked.
json_checked() {
    local program folder=$2/json-checked wrapper
    program=$(realpath "$1")
    wrapper=$folder/bin/$(basename "$program")
    mkdir -p "$folder/bin" "$folder/documents"
    cat > "$wrapper" << WRAPPER
#!/usr/bin/env bash
json=no
for argument in "\$@"; do
    case \$argument in --json) json=yes ;; --) break ;; esac
done
[ \$json = yes ] && /usr/bin/python3 -c "import jsonschema" 2> /dev/null || exec $(printf %q "$program") "\$@"
subcommand=\$(printf '%s\n' "\$@" | grep -m1 -v '^-')
document=\$(mktemp $(printf %q "$folder")/documents/\$subcommand.XXXXXX)
$(printf %q "$program") "\$@" > "\$document"
status=\$?
cat "\$document"
/usr/bin/python3 $(printf %q "$(dirname "${BASH_SOURCE[0]}")/tools/validate_json.py") \
    $(printf %q "$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tools/schemas")") "auto:\$subcommand" \
    "\$document" >> $(printf %q "$folder")/invalid.txt
exit \$status
WRAPPER
    chmod +x "$wrapper"
    echo "$wrapper"
}

json_outputs_valid() {
    local folder=$1/json-checked
    if ! /usr/bin/python3 -c "import jsonschema" 2> /dev/null; then
        skip "the --json outputs against their schemas" "Debian's python3-jsonschema is not installed"
        return 0
    fi
    [ -n "$(ls -A "$folder/documents")" ] || { echo "no --json output was checked"; return 1; }
    [ ! -s "$folder/invalid.txt" ] || { cat "$folder/invalid.txt"; return 1; }
}

# Runs SCRIPT (shell commands) as root on this machine's own system seen through an overlay whose
# upper layer is a tmpfs in a mount namespace of the caller's own, entered with chroot: what
# SCRIPT installs or removes there is gone when it ends, and the real system is never written.
# The files of FOLDER are copied to /srv/work first; RESULTS is mounted at /srv/results for what
# SCRIPT leaves to be checked, and holds its output in script.log. Returns 2 where no mount
# namespace can be made (the caller skips), else SCRIPT's status.
#   can_overlay_this_system && on_an_overlay_of_this_system SCRIPT FOLDER RESULTS
can_overlay_this_system() {
    unshare -m --propagation private true 2> /dev/null
}

on_an_overlay_of_this_system() {
    local script=$1 folder=$2 results=$3 root
    root=$(mktemp -d)
    unshare -m --propagation private bash -c "
        set -e
        mount -t tmpfs tmpfs '$root'
        mkdir '$root/upper' '$root/work' '$root/system'
        mount -t overlay overlay -o lowerdir=/,upperdir='$root/upper',workdir='$root/work' \
            '$root/system'
        for mounted in proc dev sys; do mount --rbind /\$mounted '$root/system/'\$mounted; done
        mkdir -p '$root/system/srv/results' '$root/system/srv/work'
        mount --bind '$results' '$root/system/srv/results'
        cp -a '$folder/.' '$root/system/srv/work/'
        chroot '$root/system' bash -e /dev/stdin < '$script' > '$results/script.log' 2>&1
    "
    local status=$?
    rmdir "$root"
    [ $status -eq 0 ] || cat "$results/script.log"
    return $status
}

# The conversion opens its input without sharing, so scripts that run at once each read their
# own copy of the examples: use_own_examples WORK sets examples to a copy below WORK.
use_own_examples() {
    cp -r "$examples" "$1/examples"
    examples=$1/examples
}
