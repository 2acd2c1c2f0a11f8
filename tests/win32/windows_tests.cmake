# The tests of the Windows build. GoogleTest is compiled from Debian's googletest sources; every
# Windows program runs under Wine (the toolchain's emulator) in a 32-bit prefix made once per
# run; the Linux build's command makes the inputs and judges the outputs.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Debian's googletest package ships its sources; another place can be given with
# -DVIZIZOVIVE_GOOGLETEST_SOURCE=... or the environment variable GOOGLETEST_SOURCE.
find_path(VIZIZOVIVE_GOOGLETEST_SOURCE NAMES googletest/include/gtest/gtest.h
          PATHS ENV GOOGLETEST_SOURCE /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH
          DOC "The googletest source tree to cross-build the Windows test suite from")
if(NOT VIZIZOVIVE_GOOGLETEST_SOURCE)
    message(FATAL_ERROR "The Windows test suite needs googletest's sources (Debian: "
                        "googletest); set VIZIZOVIVE_GOOGLETEST_SOURCE or turn "
                        "VIZIZOVIVE_BUILD_TESTS off")
endif()
add_subdirectory(${VIZIZOVIVE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(windows_static_runtime -static-libgcc -static-libstdc++ -static)

add_library(vizizovive_test_support STATIC support/test_support.cpp)
vizizovive_target(vizizovive_test_support)
target_include_directories(vizizovive_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vizizovive_test_support PUBLIC vizizovive_testable gtest crypt32 ole32
    oleaut32 uuid)

# Suites that need an outside judge only Linux has (giflib, pugixml's offsets), or POSIX
# processes and mounts, stay there.
add_executable(vizizovive_tests ${VIZIZOVIVE_COMMON_TESTS})
vizizovive_target(vizizovive_tests)
target_link_libraries(vizizovive_tests PRIVATE vizizovive_test_support gtest_main)
target_link_options(vizizovive_tests PRIVATE ${windows_static_runtime})

add_executable(resave_gif handwrite/resave_gif.cpp)
vizizovive_target(resave_gif)
target_link_libraries(resave_gif PRIVATE handwrite_import)
target_link_options(resave_gif PRIVATE ${windows_static_runtime})

add_executable(host_loads_library win32/host_loads_library.c)
vizizovive_target(host_loads_library)
target_link_options(host_loads_library PRIVATE -static-libgcc -static)

add_executable(wide_path_host win32/wide_path_host.c)
vizizovive_target(wide_path_host)
target_link_libraries(wide_path_host PRIVATE VIZizoVive)
target_link_options(wide_path_host PRIVATE -municode -static-libgcc -static)

add_executable(version_info_host win32/version_info_host.c)
vizizovive_target(version_info_host)
target_link_libraries(version_info_host PRIVATE version)
target_link_options(version_info_host PRIVATE -static-libgcc -static)

add_executable(key_file_host reliability/key_file_host.cpp)
vizizovive_target(key_file_host)
target_link_options(key_file_host PRIVATE ${windows_static_runtime})

# Hosts of the side-effect tests, and HandWriteDll stand-ins that misbehave, each in a folder
# of its own under standins/.
foreach(host IN ITEMS temp_folder_host com_apartment_host load_cycles_host file_holder)
    add_executable(${host} win32/${host}.c)
    target_link_libraries(${host} PRIVATE ole32)
    target_link_options(${host} PRIVATE -static-libgcc -static)
    vizizovive_target(${host})
endforeach()
# The unload-cycle test's control: plain C, the compiler's runtime static, no C++ runtime.
add_library(control_dll SHARED win32/control_dll.c)
target_link_options(control_dll PRIVATE -static-libgcc -static)
set_target_properties(control_dll PROPERTIES OUTPUT_NAME control PREFIX "")
vizizovive_target(control_dll)
foreach(behaviour IN ITEMS READ_ONLY ERROR OTHER_BYTES KEEPS_OPEN NEVER_CLOSES)
    string(TOLOWER ${behaviour} folder)
    add_library(standin_${folder} SHARED win32/standins/standin_handwrite.c)
    target_compile_definitions(standin_${folder} PRIVATE STANDIN_${behaviour})
    target_link_options(standin_${folder} PRIVATE -Wl,--kill-at -static-libgcc -static)
    set_target_properties(standin_${folder} PROPERTIES
        OUTPUT_NAME HandWriteDll
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standins/${folder})
    vizizovive_target(standin_${folder})
endforeach()

# The 64-bit build runs in a 64-bit prefix of its own.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(wine_run ${PROJECT_SOURCE_DIR}/scripts/wine64-run)
    set(wine_arch win64)
else()
    set(wine_run ${PROJECT_SOURCE_DIR}/scripts/wine-run)
    set(wine_arch win32)
endif()

add_test(NAME wine_prefix
    COMMAND ${CMAKE_COMMAND} -E env VIZIZOVIVE_WINEARCH=${wine_arch}
            ${PROJECT_SOURCE_DIR}/scripts/wine-prefix)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)

add_test(NAME unit_suite_under_wine COMMAND vizizovive_tests)
set_tests_properties(unit_suite_under_wine PROPERTIES FIXTURES_REQUIRED wine)

if(VIZIZOVIVE_PYTHON_WHEEL)
    add_test(NAME python_wheel_for_windows
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/python_wheel_test.sh ${VIZIZOVIVE_PYTHON}
                ${VIZIZOVIVE_PYTHON_WHEEL} ${VIZIZOVIVE_PYTHON_WHEEL_PLATFORM}
                $<TARGET_FILE:VIZizoVive> $<TARGET_FILE:HandWriteDll>)
endif()

add_test(NAME dll_export_and_import_tables
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
            -DVIZIZOVIVE=$<TARGET_FILE:VIZizoVive> -DHANDWRITE=$<TARGET_FILE:HandWriteDll>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/win32/check_tables.cmake)

set(VIZIZOVIVE_LINUX_BUILD "" CACHE PATH "A Linux build of this project, whose outputs judge ours")
if(VIZIZOVIVE_LINUX_BUILD)
    add_test(NAME handwrite_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/handwrite_under_wine.sh ${wine_run}
                $<TARGET_FILE:resave_gif> ${VIZIZOVIVE_LINUX_BUILD}/tests/resave_gif
                ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(handwrite_under_wine PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME windows_dll_matches_linux_build
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/compare_with_linux.sh ${wine_run}
                $<TARGET_FILE:host_loads_library> ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(windows_dll_matches_linux_build PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME key_file_beside_dll_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/key_file_beside_dll.sh ${wine_run}
                $<TARGET_FILE:key_file_host> $<TARGET_FILE:VIZizoVive> $<TARGET_FILE:HandWriteDll>
                ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(key_file_beside_dll_under_wine PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME held_files_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/held_files_under_wine.sh ${wine_run}
                ${CMAKE_BINARY_DIR}/bin ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(held_files_under_wine PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME host_side_effects_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/host_side_effects.sh ${wine_run}
                ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/standins
                ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(host_side_effects_under_wine PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME dll_load_cycles_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/load_cycles.sh ${wine_run}
                ${CMAKE_BINARY_DIR}/bin ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(dll_load_cycles_under_wine PROPERTIES FIXTURES_REQUIRED wine)
    add_test(NAME code_page_936_on_a_western_system_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/code_page_under_wine.sh ${wine_run}
                $<TARGET_FILE:host_loads_library> ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(code_page_936_on_a_western_system_under_wine PROPERTIES
        FIXTURES_REQUIRED wine)
    add_test(NAME wide_paths_on_a_western_system_under_wine
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/wide_paths_under_wine.sh ${wine_run}
                $<TARGET_FILE:wide_path_host> $<TARGET_FILE:host_loads_library>
                ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(wide_paths_on_a_western_system_under_wine PROPERTIES
        FIXTURES_REQUIRED wine)
    if(TARGET vizizovive_kit)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            set(kit_bits 64)
        else()
            set(kit_bits 32)
        endif()
        add_test(NAME windows_kit_from_a_fresh_folder_under_wine
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/kit_under_wine.sh ${wine_run}
                    ${VIZIZOVIVE_KIT_ZIP} ${VIZIZOVIVE_SYMBOLS_ZIP}
                    $<TARGET_FILE:host_loads_library> $<TARGET_FILE:version_info_host>
                    ${CMAKE_OBJDUMP} ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                    ${PROJECT_SOURCE_DIR}/examples ${PROJECT_VERSION} ${kit_bits})
        set_tests_properties(windows_kit_from_a_fresh_folder_under_wine PROPERTIES
            FIXTURES_REQUIRED wine)
        if(TARGET vizizovive)
            add_test(NAME command_from_the_kit_under_wine
                COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/command_under_wine.sh ${wine_run}
                        ${VIZIZOVIVE_KIT_ZIP} ${VIZIZOVIVE_LINUX_BUILD}/tools/vizizovive
                        ${PROJECT_SOURCE_DIR}/examples ${PROJECT_VERSION})
            set_tests_properties(command_from_the_kit_under_wine PROPERTIES
                FIXTURES_REQUIRED wine)
        endif()
    endif()
endif()

vizizovive_set_test_timeouts()
