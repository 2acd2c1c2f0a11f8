# cmake --install: the two libraries, their headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS VIZizoVive HandWriteDll
    EXPORT VIZizoViveTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(VIZIZOVIVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VIZizoVive)
install(EXPORT VIZizoViveTargets NAMESPACE VIZizoVive:: DESTINATION ${VIZIZOVIVE_CMAKE_DIR})
configure_package_config_file(cmake/VIZizoViveConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VIZizoViveConfig.cmake INSTALL_DESTINATION ${VIZIZOVIVE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VIZizoViveConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VIZizoViveConfig.cmake
              ${PROJECT_BINARY_DIR}/VIZizoViveConfigVersion.cmake
        DESTINATION ${VIZIZOVIVE_CMAKE_DIR})

# The pkg-config file names the prefix that cmake --install installs into (--prefix included),
# written when the install runs, so its paths are plain absolute ones. A prefix moved later is
# found again with pkg-config --define-prefix.
set(VIZIZOVIVE_PREFIX "@VIZIZOVIVE_PREFIX@")  # filled in when the install runs
configure_file(cmake/vizizovive.pc.in ${PROJECT_BINARY_DIR}/vizizovive.pc.template @ONLY)
install(CODE "set(VIZIZOVIVE_PC_TEMPLATE \"${PROJECT_BINARY_DIR}/vizizovive.pc.template\")
set(VIZIZOVIVE_PC_OUTPUT \"${PROJECT_BINARY_DIR}/vizizovive.pc\")")
install(SCRIPT cmake/WritePkgConfig.cmake)
install(FILES ${PROJECT_BINARY_DIR}/vizizovive.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The generated version header goes with the public one.
install(FILES ${PROJECT_BINARY_DIR}/include/VIZizoVive_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
