# The command's libraries for a Windows cross build: CLI11 and nlohmann-json are header-only
# and Debian's headers serve any target, so their folders alone (never the rest of the host's
# /usr/include) are put on the include path through links in the build; pugixml is compiled
# from Debian's source package, which scripts/install-deps fetches and names build/deps/pugixml.
# Defines the targets the command links, as find_package does on Linux, and sets
# VIZIZOVIVE_WINDOWS_COMMAND_DEPENDENCIES to whether all three are there.
set(VIZIZOVIVE_PUGIXML_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/pugixml" CACHE PATH
    "pugixml's sources (Debian's source package) for the Windows command")
set(VIZIZOVIVE_WINDOWS_COMMAND_DEPENDENCIES OFF)
if(NOT EXISTS /usr/include/CLI/CLI.hpp OR NOT EXISTS /usr/include/nlohmann/json.hpp OR
   NOT EXISTS ${VIZIZOVIVE_PUGIXML_SOURCE}/src/pugixml.cpp)
    message(STATUS "VIZizoVive: CLI11's or nlohmann-json's headers, or pugixml's sources "
                   "(scripts/install-deps fetches them), are missing; the Windows command is "
                   "not built")
    return()
endif()
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(folder IN ITEMS CLI nlohmann)
    file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})
add_library(vizizovive_pugixml STATIC ${VIZIZOVIVE_PUGIXML_SOURCE}/src/pugixml.cpp)
target_include_directories(vizizovive_pugixml SYSTEM PUBLIC ${VIZIZOVIVE_PUGIXML_SOURCE}/src)
add_library(pugixml::pugixml ALIAS vizizovive_pugixml)
set(VIZIZOVIVE_WINDOWS_COMMAND_DEPENDENCIES ON)
