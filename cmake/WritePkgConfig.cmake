# Run by cmake --install: the pkg-config file with the prefix of this install, normalised, or
# one relative to the file where the install is a kit to be moved.
if(VIZIZOVIVE_PC_RELOCATABLE)
    set(prefix "\${pcfiledir}/../..")
else()
    cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
    string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
endif()
file(READ "${VIZIZOVIVE_PC_TEMPLATE}" text)
string(REPLACE "@VIZIZOVIVE_PREFIX@" "${prefix}" text "${text}")
file(WRITE "${VIZIZOVIVE_PC_OUTPUT}" "${text}")
