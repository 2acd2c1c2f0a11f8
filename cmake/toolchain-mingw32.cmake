# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
set(VIZIZOVIVE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VIZIZOVIVE_WINE_RUN wine-run)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
