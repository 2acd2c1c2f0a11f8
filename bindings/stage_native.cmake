# Puts the Linux build's native libraries into FOLDER as the packages carry them (the Python
# package's folder, the .NET package's runtimes/linux-x64/native, the jar's linux-x86-64): the
# libraries as cmake --install makes them (stripped, with the runpath $ORIGIN), under their
# sonames, and giflib's shared library beside them, since a machine without the Debian packages
# may lack it. The build stages them once; each package copies the folder.
#
#   cmake -DBUILD=... -DFOLDER=... -DSTAGE=... -DGIF_LIBRARY=... -P stage_native.cmake
file(REMOVE_RECURSE ${STAGE} ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
# A build that cpack starts has DESTDIR set for its own install, which is not this one.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
                        ${CMAKE_COMMAND} --install ${BUILD} --component runtime
                        --prefix ${STAGE} --strip
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install of the runtime into ${STAGE} failed")
endif()
foreach(soname IN ITEMS libVIZizoVive.so.1 libHandWriteDll.so.1)
    file(GLOB_RECURSE found ${STAGE}/${soname})
    if(NOT found)
        message(FATAL_ERROR "${soname} is not in ${STAGE}")
    endif()
    file(REAL_PATH ${found} library)
    file(COPY_FILE ${library} ${FOLDER}/${soname})
endforeach()
file(REAL_PATH ${GIF_LIBRARY} gif)
get_filename_component(gif_name ${gif} NAME)
string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" gif_soname ${gif_name})
file(COPY_FILE ${gif} ${FOLDER}/${gif_soname})
