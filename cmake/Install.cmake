# cmake --install: the two libraries, their headers, a CMake package and a pkg-config file, in
# the components that the packages are made of (cmake/Packaging.cmake): runtime (the shared
# libraries or DLLs), development (headers, import libraries, .def files, the CMake package,
# pkg-config and the development links), symbols (the DLLs' debugging information) and
# command (the vizizovive command, tools/).
include(CMakePackageConfigHelpers)

install(TARGETS VIZizoVive HandWriteDll
    EXPORT VIZizoViveTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(WIN32)
    # For MSVC: the import libraries and the .def files they were made from; the DLLs'
    # debugging information, which the stripped DLLs name in their debug links.
    foreach(dll IN ITEMS VIZizoVive HandWriteDll)
        get_target_property(msvc_import ${dll} VIZIZOVIVE_MSVC_IMPORT)
        if(msvc_import)
            install(FILES ${msvc_import} DESTINATION ${CMAKE_INSTALL_LIBDIR}
                    COMPONENT development)
        endif()
        get_target_property(def_file ${dll} VIZIZOVIVE_DEF_FILE)
        install(FILES ${def_file} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME ${dll}.def
                COMPONENT development)
        install(FILES $<TARGET_FILE:${dll}>.debug DESTINATION ${CMAKE_INSTALL_BINDIR}
                COMPONENT symbols)
    endforeach()
    # The kit's README is the Windows one, beside the library's contract that it points to.
    install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION . RENAME README.md
            COMPONENT runtime)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/library.md ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION . COMPONENT runtime)
endif()

set(VIZIZOVIVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VIZizoVive)
install(EXPORT VIZizoViveTargets NAMESPACE VIZizoVive:: DESTINATION ${VIZIZOVIVE_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/VIZizoViveConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VIZizoViveConfig.cmake INSTALL_DESTINATION ${VIZIZOVIVE_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VIZizoViveConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VIZizoViveConfig.cmake
              ${PROJECT_BINARY_DIR}/VIZizoViveConfigVersion.cmake
        DESTINATION ${VIZIZOVIVE_CMAKE_DIR} COMPONENT development)

# The pkg-config file names the prefix that cmake --install installs into (--prefix included),
# written when the install runs, so its paths are plain absolute ones. A prefix moved later is
# found again with pkg-config --define-prefix.
set(VIZIZOVIVE_PREFIX "@VIZIZOVIVE_PREFIX@")  # filled in when the install runs
configure_file(cmake/vizizovive.pc.in ${PROJECT_BINARY_DIR}/vizizovive.pc.template @ONLY)
# A Windows kit is unpacked wherever its user likes: there the prefix is the pc file's own
# folder's grandparent, ${pcfiledir}/../.., which pkg-config fills in.
install(CODE "set(VIZIZOVIVE_PC_TEMPLATE \"${PROJECT_BINARY_DIR}/vizizovive.pc.template\")
set(VIZIZOVIVE_PC_RELOCATABLE ${WIN32})
set(VIZIZOVIVE_PC_OUTPUT \"${PROJECT_BINARY_DIR}/vizizovive.pc\")" COMPONENT development)
install(SCRIPT cmake/WritePkgConfig.cmake COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/vizizovive.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The generated version header goes with the public one.
install(FILES ${PROJECT_BINARY_DIR}/include/VIZizoVive_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
