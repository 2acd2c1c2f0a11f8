# The packages of the install components (cmake/Install.cmake). On Windows the build makes a
# kit zip (the DLLs, headers, import libraries, .def files, README and LICENSE) and a zip of the
# DLLs' debugging information. Elsewhere cpack in a build folder makes Debian packages, split
# as Debian splits a library: libvizizovive1 (the shared libraries), libvizizovive-dev
# (headers, development links, the CMake package, pkg-config) and vizizovive (the command and
# its manual pages).
if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(kit_name VIZizoVive-${PROJECT_VERSION}-win64)
    else()
        set(kit_name VIZizoVive-${PROJECT_VERSION}-win32)
    endif()
    set(kit_folder ${PROJECT_BINARY_DIR}/packages)
    set(VIZIZOVIVE_KIT_ZIP ${kit_folder}/${kit_name}.zip)
    set(VIZIZOVIVE_SYMBOLS_ZIP ${kit_folder}/${kit_name}-symbols.zip)
    set(kit_inputs VIZizoVive HandWriteDll)
    if(TARGET vizizovive)
        list(APPEND kit_inputs vizizovive ${PROJECT_SOURCE_DIR}/tools/schemas)
    endif()
    foreach(dll IN ITEMS VIZizoVive HandWriteDll)
        if(TARGET ${dll}_msvc_import)
            list(APPEND kit_inputs ${dll}_msvc_import)
        endif()
    endforeach()
    add_custom_command(OUTPUT ${VIZIZOVIVE_KIT_ZIP} ${VIZIZOVIVE_SYMBOLS_ZIP}
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DKIT_NAME=${kit_name}
                -DOUTPUT_DIR=${kit_folder} -P ${PROJECT_SOURCE_DIR}/cmake/MakeWindowsKit.cmake
        DEPENDS ${kit_inputs} ${PROJECT_SOURCE_DIR}/docs/windows.md
                ${PROJECT_SOURCE_DIR}/docs/library.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/cmake/MakeWindowsKit.cmake
                ${PROJECT_SOURCE_DIR}/cmake/Install.cmake
                ${PROJECT_BINARY_DIR}/VIZizoViveConfig.cmake
                ${PROJECT_SOURCE_DIR}/include/VIZizoVive.h
                ${PROJECT_SOURCE_DIR}/include/HandWriteDll.h
        COMMENT "Windows kit ${kit_name}.zip")
    add_custom_target(vizizovive_kit ALL DEPENDS ${VIZIZOVIVE_KIT_ZIP})
    return()
endif()

set(CPACK_PACKAGE_NAME VIZizoVive)
set(CPACK_PACKAGE_VENDOR "The VIZizoVive developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "The VIZizoVive developers <maintainers@vizizovive.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

include(CPackComponent)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(VIZIZOVIVE_BUILD_TOOLS)
    list(APPEND CPACK_COMPONENTS_ALL command)
endif()
cpack_add_component(runtime)
cpack_add_component(development DEPENDS runtime)
cpack_add_component(command DEPENDS runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vizizovive.invalid/")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps declares what the binaries link (giflib, pugixml, the C++ runtime); the
# command's libHandWriteDll is the runtime package's, found in that package's staging folder
# beside the command's (the command's package depends on the runtime one by name).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)

# Each package's name, section and description (its synopsis is the project's description).
set(vizizovive_deb_runtime libvizizovive${PROJECT_VERSION_MAJOR})
set(vizizovive_deb_development libvizizovive-dev)
set(vizizovive_deb_command vizizovive)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${vizizovive_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The shared library libVIZizoVive, whose exported C function converts one
electronic-seal record file into B-style merge data, and libHandWriteDll, the
GIF re-saver it calls, on giflib.")
# The loader's cache is refreshed by dpkg's trigger, as Debian's libraries do.
# postinst makes /etc/vizizovive, where the library and the command look for the key file
# when none lies beside the library; postrm removes it on purge where it is empty.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
    ${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${vizizovive_deb_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "The development files: the headers VIZizoVive.h and HandWriteDll.h, the
development links, a CMake package (find_package(VIZizoVive)) and a
pkg-config file (vizizovive).")
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME ${vizizovive_deb_command})
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMMAND_DESCRIPTION "The vizizovive command converts records one by one or in batches, opens and
shows them, and seals new ones, as a producer does.")

# Every Debian package carries its copyright file and a Debian changelog, compressed without
# a name or time in the header.
foreach(component IN ITEMS runtime development command)
    set(package ${vizizovive_deb_${component}})
    set(changelog ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${changelog} @ONLY)
    execute_process(COMMAND gzip -9nc ${changelog} OUTPUT_FILE ${changelog}.gz)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)

