# Run by cmake --install: the pkg-config file with the prefix of this install, normalised.
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
file(READ "${VIZIZOVIVE_PC_TEMPLATE}" text)
string(REPLACE "@VIZIZOVIVE_PREFIX@" "${prefix}" text "${text}")
file(WRITE "${VIZIZOVIVE_PC_OUTPUT}" "${text}")
