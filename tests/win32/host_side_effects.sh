#!/usr/bin/env bash
# What a Windows host meets beyond the conversion itself, under Wine: its COM apartment is left
# as it set it; re-savers that misbehave (a read-only picture, an error code, other bytes, a
# picture kept open) give a known result and leave nothing they should not; and GBK paths
# (input, output, temporary folder, the DLLs' folder) convert under the real code page 936.
#
#   host_side_effects.sh WINE-RUN BIN STANDINS LINUX-VIZIZOVIVE EXAMPLES
set -uo pipefail
wine_run=$1
bin=$2
standins=$3
vizizovive=$(realpath "$4")
examples=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$work/demo.key
cp "$examples/demo.key" "$key"

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"
vizizovive=$(in_own_temporary_folder "$vizizovive" "$work")

head -c 3000 /dev/urandom > "$work/picture.bin"
"$vizizovive" seal --key "$key" --fields "$examples/fields.json" --image "$work/picture.bin" \
    --signature "$examples/signature.bin" -o "$work/input.txt" > /dev/null
"$vizizovive" convert "$work/input.txt" "$work/expected.txt" --key "$key" > /dev/null 2>&1

deploy() {  # FOLDER HANDWRITE-DLL
    mkdir -p "$1"
    cp "$bin/VIZizoVive.dll" "$bin/temp_folder_host.exe" "$bin/com_apartment_host.exe" "$1/"
    cp "$2" "$1/HandWriteDll.dll"
}

# COM: the conversion never initialises COM on the host's thread.
deploy "$work/com" "$bin/HandWriteDll.dll"
"$wine_run" "$work/com/com_apartment_host.exe" mta-after "$key" "$work/input.txt" \
    "$work/com-1.txt" > "$work/com-mta.log" 2>&1
check "a host may enter the multithreaded apartment after a conversion" \
    grep -q "result 0, multithreaded apartment afterwards: granted" "$work/com-mta.log"
"$wine_run" "$work/com/com_apartment_host.exe" sta-before "$key" "$work/input.txt" \
    "$work/com-2.txt" > "$work/com-sta.log" 2>&1
check "a host in the single-threaded apartment stays there" \
    grep -q "result 0, still single-threaded: yes" "$work/com-sta.log"

# Misbehaving re-savers: what the conversion gives, what is embedded, what is left.
convert_with() {  # BEHAVIOUR: prints the host's "result N"; its trace goes to BEHAVIOUR.log
    local folder=$work/$1
    deploy "$folder" "$standins/$1/HandWriteDll.dll"
    mkdir -p "$folder-tmp"
    WINEDEBUG=+debugstr "$wine_run" "$folder/temp_folder_host.exe" "$folder-tmp\\" "$key" \
        "$work/input.txt" "$folder-out.txt" 2> "$folder.log" | tr -d '\r'
}
result_is() {  # EXPECTED BEHAVIOUR: the conversion with that re-saver gives EXPECTED
    local got
    got=$(convert_with "$2")
    [ "$got" = "$1" ] && return 0
    echo "  got \"$got\"; the trace ended with:"
    grep -ao 'OutputDebugStringA .*' "$work/$2.log" | tail -n 3
    return 1
}
embedded() {  # OUTPUT
    "$vizizovive" show "$1" --image-out "$1.picture" > /dev/null 2>&1 && cat "$1.picture"
}
check "a re-saver that makes the picture read-only: result 0" result_is "result 0" read_only
check "and the read-only picture is deleted" test -z "$(ls -A "$work/read_only-tmp")"
check "a re-saver that returns an error: result 0 (its result is not asked for)" \
    result_is "result 0" error
check "and the picture is embedded as it was written" cmp -s <(embedded "$work/error-out.txt") \
    "$work/picture.bin"
check "and nothing is left" test -z "$(ls -A "$work/error-tmp")"
check "a re-saver that writes other bytes: result 0" result_is "result 0" other_bytes
check "and its bytes are embedded" test "$(embedded "$work/other_bytes-out.txt")" = "other bytes"
check "and nothing is left" test -z "$(ls -A "$work/other_bytes-tmp")"
check "a re-saver that keeps the picture open a while: result 0" result_is "result 0" keeps_open
check "and the picture is embedded as it was written" \
    cmp -s <(embedded "$work/keeps_open-out.txt") "$work/picture.bin"
check "and it is deleted once the re-saver lets go" test -z "$(ls -A "$work/keeps_open-tmp")"
check "a re-saver that never lets go of the picture: result 0" result_is "result 0" never_closes
check "and the picture is embedded as it was written" \
    cmp -s <(embedded "$work/never_closes-out.txt") "$work/picture.bin"
check "and its picture stays: Windows deletes no file that an opener holds without sharing" \
    test "$(find "$work/never_closes-tmp" -name '*_PIC' | wc -l)" -eq 1

# Long paths: an output path of 259 and of 400 characters and an input of 300 (as the host
# passes them, "Z:" and all) convert, through the wide calls with the \\?\ prefix.
path_of_length() {  # LENGTH NAME: a path below $work of LENGTH characters in Windows form
    local length=$1 name=$2 path=$work/long
    while [ $(( ${#path} + 2 + 1 + ${#name} )) -lt "$length" ]; do
        local room=$(( length - ${#path} - 2 - 1 - ${#name} - 1 ))
        [ $room -gt 200 ] && room=200
        [ $room -lt 1 ] && break
        path=$path/$(head -c "$room" /dev/zero | tr '\0' 'd')
    done
    mkdir -p "$path"
    local file=$path/$name
    while [ $(( ${#file} + 2 )) -lt "$length" ]; do file=${file%/*}/x${file##*/}; done
    echo "$file"
}
deploy "$work/long-host" "$bin/HandWriteDll.dll"
mkdir -p "$work/long-tmp"
for length in 259 400; do
    output=$(path_of_length "$length" out.txt)
    "$wine_run" "$work/long-host/temp_folder_host.exe" "$work/long-tmp\\" "$key" \
        "$work/input.txt" "Z:$output" 2> /dev/null | tr -d '\r' > "$work/long-$length.log"
    check "an output path of $length characters converts" grep -qx "result 0" "$work/long-$length.log"
    check "to the Linux build's bytes ($length)" cmp -s "$output" "$work/expected.txt"
done
long_input=$(path_of_length 300 input.txt)
cp "$work/input.txt" "$long_input"
"$wine_run" "$work/long-host/temp_folder_host.exe" "$work/long-tmp\\" "$key" "Z:$long_input" \
    "$work/long-input-out.txt" 2> /dev/null | tr -d '\r' > "$work/long-input.log"
check "an input path of 300 characters converts" grep -qx "result 0" "$work/long-input.log"
check "and nothing is left in the temporary folder" test -z "$(ls -A "$work/long-tmp")"

# A temporary folder of 213 characters and more: the re-saver still re-saves (through the wide
# calls with the \\?\\ prefix), so the hidden comment goes and the output is Linux's.
gifsicle --comment "HIDDEN COMMENT" "$examples/seal.gif" > "$work/laden.gif"
"$vizizovive" seal --key "$key" --fields "$examples/fields.json" --image "$work/laden.gif" \
    --signature "$examples/signature.bin" -o "$work/laden.txt" > /dev/null
"$vizizovive" convert "$work/laden.txt" "$work/laden-expected.txt" --key "$key" > /dev/null 2>&1
for length in 213 300; do
    long_tmp=$(path_of_length "$length" t)
    mkdir -p "$long_tmp"
    "$wine_run" "$work/long-host/temp_folder_host.exe" "Z:$long_tmp\\" "$key" \
        "$work/laden.txt" "$work/laden-$length.txt" 2> /dev/null | tr -d '\r' \
        > "$work/laden-$length.log"
    check "a temporary folder of $length characters converts" \
        grep -qx "result 0" "$work/laden-$length.log"
    check "and the picture is re-saved as on Linux ($length)" \
        cmp -s "$work/laden-$length.txt" "$work/laden-expected.txt"
    check "and nothing is left in it ($length)" test -z "$(ls -A "$long_tmp")"
done

# GBK paths under the real code page 936: the DLLs' folder, the temporary folder, the input
# and the output all have Chinese names (UTF-8 here, code page 936 inside Wine).
if locale -a | grep -qix 'zh_CN\.utf8'; then
    deploy "$work/印章程序" "$bin/HandWriteDll.dll"
    mkdir -p "$work/临时文件" "$work/输入" "$work/输出"
    cp "$work/input.txt" "$work/输入/记录.txt"
    "$wine_run" "$work/印章程序/temp_folder_host.exe" "$work/临时文件\\" "$key" \
        "$work/输入/记录.txt" "$work/输出/合并数据.txt" 2> /dev/null | tr -d '\r' > "$work/gbk.log"
    check "GBK paths convert under code page 936" grep -qx "result 0" "$work/gbk.log"
    check "to the Linux build's bytes" cmp -s "$work/输出/合并数据.txt" "$work/expected.txt"
    check "and nothing is left in the GBK temporary folder" test -z "$(ls -A "$work/临时文件")"

    # A DLL folder that code page 936 cannot hold (Hangul): the key beside the DLL is still
    # found, through the folder's short name.
    mkdir -p "$work/한글폴더" "$work/hangul-out"
    cp "$bin/VIZizoVive.dll" "$bin/HandWriteDll.dll" "$bin/key_file_host.exe" "$work/한글폴더/"
    cp "$key" "$work/한글폴더/VIZizoVive.key"
    (unset VIZIZOVIVE_KEY_FILE && "$wine_run" "$work/한글폴더/key_file_host.exe" VIZizoVive.dll \
        "$work/input.txt" "$work/expected.txt" "$work/hangul-out" 2 3) > "$work/hangul.log" 2>&1
    check "a DLL folder that code page 936 cannot hold finds the key beside the DLL" \
        grep -qx "0 of 6 conversions failed" <(tr -d '\r' < "$work/hangul.log")
else
    echo "FAILED: the zh_CN.UTF-8 locale is not generated (scripts/install-deps makes it)"
    failures=$((failures + 1))
fi

finish
