#!/usr/bin/env bash
# The README is a map: every relative link in it, in CONTRIBUTING.md and in docs/ leads to a
# file of the repository, and the README stays short enough to be one (about 300 lines).
#
#   docs_links_test.sh SOURCE
set -uo pipefail
source_dir=$(realpath "$1")

# shellcheck source=check.sh
source "$(dirname "$0")/check.sh"

broken=0
for page in "$source_dir/README.md" "$source_dir/CONTRIBUTING.md" "$source_dir"/docs/*.md; do
    folder=$(dirname "$page")
    while IFS= read -r target; do
        target=${target%%#*}
        case $target in
            '' | http://* | https://* | mailto:*) continue ;;
        esac
        if [ ! -e "$folder/$target" ]; then
            echo "broken link in ${page#"$source_dir"/}: $target"
            broken=$((broken + 1))
        fi
    done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](\(.*\))$/\1/')
done
check "no link is broken" test "$broken" -eq 0
check "the README is a map of at most about 300 lines" test "$(wc -l < "$source_dir/README.md")" -le 320
check "every page of docs/ is linked from the README" bash -c "for page in '$source_dir'/docs/*.md; do
    grep -q \"](docs/\$(basename \"\$page\"))\" '$source_dir/README.md' || exit 1; done"
finish
