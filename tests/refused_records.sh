# Sourced by the package tests: make_refused_records VIZIZOVIVE EXAMPLES FOLDER writes, for each
# result code a conversion refuses with, a record FOLDER/CODE.in that gives it: 101 text that is
# not base64, 102 an empty picture, 104 the example under another key, 106 a signature one byte
# too long, 107 (where a clean picture is asked for) a picture that is no GIF, and 404 is a name
# with no file.
make_refused_records() {
    local vizizovive=$1 examples=$2 folder=$3
    mkdir -p "$folder/parts"
    printf 'this is not base64!' > "$folder/101.in"
    : > "$folder/parts/empty.bin"
    head -c 6145 /dev/zero > "$folder/parts/long.bin"
    head -c 360 /dev/zero > "$folder/parts/other.key"
    seal_refused() {  # CODE IMAGE SIGNATURE KEY
        "$vizizovive" seal --key "$4" --fields "$examples/fields.json" --image "$2" \
            --signature "$3" -o "$folder/$1.in" -q 2> /dev/null
    }
    seal_refused 102 "$folder/parts/empty.bin" "$examples/signature.bin" "$examples/demo.key"
    seal_refused 104 "$examples/seal.gif" "$examples/signature.bin" "$folder/parts/other.key"
    seal_refused 106 "$examples/seal.gif" "$folder/parts/long.bin" "$examples/demo.key"
    seal_refused 107 "$examples/signature.bin" "$examples/signature.bin" "$examples/demo.key"
}
