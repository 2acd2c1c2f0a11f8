# MinGW-w64 of the bitness that KIT_TRIPLE names (x86_64-w64-mingw32 or i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KIT_TRIPLE}-gcc)
set(CMAKE_RC_COMPILER ${KIT_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
