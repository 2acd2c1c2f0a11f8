# Run by the Windows build (cmake -P): installs the runtime and development components into a
# folder named after the kit and zips it, then the symbols component beside it.
#   -DBUILD_DIR=... -DKIT_NAME=VIZizoVive-1.0.0-win64 -DOUTPUT_DIR=...
set(staging ${OUTPUT_DIR}/staging)
file(REMOVE_RECURSE ${staging})

function(zip_components zip)
    file(REMOVE_RECURSE ${staging})
    foreach(component IN LISTS ARGN)
        execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR}
                                --prefix ${staging}/${KIT_NAME} --component ${component}
                        OUTPUT_QUIET RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "installing the ${component} component failed")
        endif()
    endforeach()
    file(REMOVE ${zip})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${KIT_NAME}
                    WORKING_DIRECTORY ${staging} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "zipping ${zip} failed")
    endif()
endfunction()

zip_components(${OUTPUT_DIR}/${KIT_NAME}.zip runtime development)
zip_components(${OUTPUT_DIR}/${KIT_NAME}-symbols.zip symbols)
file(REMOVE_RECURSE ${staging})
