# The export and import tables of the two DLLs: undecorated exports, the import of SaveGifAsGif
# by name from HandWriteDll.dll, and no DLL that Windows does not ship.
function(read_tables dll out)
    execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "objdump -p failed on ${dll}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(exported_names text out)
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]+\n)+)"
           block "${text}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
    set(names "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
        list(APPEND names "${name}")
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "${what}: '${actual}', expected '${expected}'")
    endif()
endfunction()

set(system_dlls KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll CRYPT32.dll ADVAPI32.dll
    USER32.dll)

function(check_imports text allowed)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${text}")
    foreach(line IN LISTS imports)
        string(REPLACE "DLL Name: " "" dll "${line}")
        string(TOLOWER "${dll}" lower)
        set(known FALSE)
        foreach(candidate IN LISTS allowed)
            string(TOLOWER "${candidate}" candidate)
            if(lower STREQUAL candidate)
                set(known TRUE)
            endif()
        endforeach()
        if(NOT known)
            message(FATAL_ERROR "imports ${dll}, which is not a system DLL")
        endif()
    endforeach()
endfunction()

read_tables(${VIZIZOVIVE} vizizovive)
exported_names("${vizizovive}" names)
expect_equal("VIZizoVive.dll exports" "${names}"
    "KTConverToBStyleMergeData;KTConverToBStyleMergeDataW;KTConvertBuffer;KTConvertBufferEx;KTConvertFileEx;KTConvertFileExW;KTFreeBuffer;KTLastOutcome;KTResultText;KTSetCodePage;KTSetPayloadKey;KTSetTraceSink;KTVersion")
check_imports("${vizizovive}" "${system_dlls};HandWriteDll.dll")
string(REGEX MATCH "DLL Name: HandWriteDll.dll\n[^\n]*\n[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([^\n]+)"
       found "${vizizovive}")
expect_equal("VIZizoVive.dll imports from HandWriteDll.dll" "${CMAKE_MATCH_1}" "SaveGifAsGif")

read_tables(${HANDWRITE} handwrite)
exported_names("${handwrite}" names)
expect_equal("HandWriteDll.dll exports" "${names}" "SaveGifAsGif")
check_imports("${handwrite}" "${system_dlls}")
message(STATUS "export and import tables as they should be")
