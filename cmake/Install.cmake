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

# The pkg-config file finds the prefix from its own place, so an install moved with --prefix
# still works.
file(RELATIVE_PATH VIZIZOVIVE_PC_TO_PREFIX
    /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/vizizovive.pc.in ${PROJECT_BINARY_DIR}/vizizovive.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vizizovive.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
