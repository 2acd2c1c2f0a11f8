# Puts the native libraries into a package's folder (the Python package's, the .NET package's
# runtimes/linux-x64/native), under the names the loader
# opens. Linux: the libraries as cmake --install makes them (stripped, with the runpath
# $ORIGIN), under their sonames, and giflib's shared library beside them, since a machine
# without the Debian packages may lack it. Windows: the two DLLs, which need nothing else.
#
#   cmake -DBUILD=... -DPACKAGE=... -DSTAGE=... -DGIF_LIBRARY=... -P stage_native.cmake
#   cmake -DBUILD=... -DPACKAGE=... -DLIBRARY_DLL=... -DHANDWRITE_DLL=... -P stage_native.cmake
file(REMOVE_RECURSE ${STAGE})
if(LIBRARY_DLL)
    file(COPY ${LIBRARY_DLL} ${HANDWRITE_DLL} DESTINATION ${PACKAGE})
    return()
endif()
# A build that cpack starts has DESTDIR set for its own install, which is not this one.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
                        ${CMAKE_COMMAND} --install ${BUILD} --component runtime
                        --prefix ${STAGE} --strip
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install of the runtime into ${STAGE} failed")
endif()
# LIBRARY_NAME: the name the library is opened by where it is not its soname (.NET probes
# libVIZizoVive.so); HandWriteDll keeps its soname, by which the library needs it.
if(NOT LIBRARY_NAME)
    set(LIBRARY_NAME libVIZizoVive.so.1)
endif()
foreach(soname IN ITEMS libVIZizoVive.so.1 libHandWriteDll.so.1)
    file(GLOB_RECURSE found ${STAGE}/${soname})
    if(NOT found)
        message(FATAL_ERROR "${soname} is not in ${STAGE}")
    endif()
    file(REAL_PATH ${found} library)
    set(name ${soname})
    if(soname STREQUAL libVIZizoVive.so.1)
        set(name ${LIBRARY_NAME})
    endif()
    file(COPY_FILE ${library} ${PACKAGE}/${name})
endforeach()
file(REAL_PATH ${GIF_LIBRARY} gif)
get_filename_component(gif_name ${gif} NAME)
string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" gif_soname ${gif_name})
file(COPY_FILE ${gif} ${PACKAGE}/${gif_soname})
