# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
set(VIZIZOVIVE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VIZIZOVIVE_WINE_RUN wine64-run)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
