#!/usr/bin/env bash
# Every --json output of the command, in the cases the other tests make it give (success,
# each kind of failure, a picture kept, shards, a usage error), validates
# against its schema in tools/schemas, as Debian's python3-jsonschema judges it.
#
#   json_schemas_test.sh VIZIZOVIVE EXAMPLES SCHEMAS
set -uo pipefail
vizizovive=$(realpath "$1")
examples=$(realpath "$2")
schemas=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/json"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
if ! /usr/bin/python3 -c "import jsonschema" 2> /dev/null; then
    skip "the JSON schemas" "Debian's python3-jsonschema is not installed"
    finish
    exit
fi
key=$examples/demo.key
n=0
json() {  # SCHEMA COMMAND...: keeps the command's standard output as a document of SCHEMA
    local schema=$1
    shift
    n=$((n + 1))
    "$@" > "$work/json/$schema.$n.json" 2> /dev/null
}

cp "$examples/input.txt" "$work/input.txt"
printf '\x89PNG\r\n\x1a\n0000' > "$work/picture.png"
"$vizizovive" seal --key "$key" --fields "$examples/fields.json" --image "$work/picture.png" \
    --signature "$examples/signature.bin" -o "$work/png.txt" > /dev/null 2>&1
head -c 360 /dev/zero > "$work/zero.key"
mkdir -p "$work/tree/a"
for record in 1 2 3 4 5 6; do
    cp "$examples/input.txt" "$work/tree/a/$record.txt"
done
echo "not a record" > "$work/tree/a/bad.txt"
cp "$work/png.txt" "$work/tree/a/png.txt"

json convert.schema.json "$vizizovive" convert "$work/input.txt" "$work/out.txt" --key "$key" --json
json convert.schema.json "$vizizovive" convert "$work/missing.txt" "$work/o.txt" --key "$key" --json
json convert.schema.json "$vizizovive" convert "$work/input.txt" "$work/o.txt" --key "$work/zero.key" --json
json convert.schema.json "$vizizovive" convert "$work/png.txt" "$work/o.txt" --key "$key" --json
json convert.schema.json "$vizizovive" convert - "$work/o2.txt" --key "$key" --json < "$work/input.txt"
json batch.schema.json "$vizizovive" batch "$work/tree" -o "$work/batch" --key "$key" --json
json batch.schema.json "$vizizovive" batch "$work/tree" -o "$work/strict" --key "$key" --json --require-clean-pictures
json batch.schema.json "$vizizovive" batch "$work/tree" -o "$work/shard" --key "$key" --json --shard 1/3
json show.schema.json "$vizizovive" show "$work/out.txt" --json
json open.schema.json "$vizizovive" open "$work/input.txt" --key "$key" --json
json open.schema.json "$vizizovive" open "$work/input.txt" --key "$work/zero.key" --json
json open.schema.json "$vizizovive" open "$work/png.txt" --key "$key" --json
json seal.schema.json "$vizizovive" seal --key "$key" --fields "$examples/fields.json" \
    --image "$examples/seal.gif" --signature "$examples/signature.bin" -o "$work/sealed.txt" --json
json error.schema.json "$vizizovive" convert --json
json error.schema.json "$vizizovive" batch "$work/tree" -o "$work/x" --key "$work/zero.key" --json -j -1
json error.schema.json "$vizizovive" show "$work/input.txt" --json

for schema in convert batch show open seal error; do
    check "every $schema output validates against $schema.schema.json" \
        /usr/bin/python3 "$(dirname "$0")/validate_json.py" "$schemas" "$schema.schema.json" \
        "$work"/json/"$schema".schema.json.*.json
done
check "the documents are not empty" test "$(find "$work/json" -empty | wc -l)" -eq 0
finish
