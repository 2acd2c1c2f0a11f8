# The MSVC ABI without MSVC: clang for KIT_TRIPLE (x86_64-pc-windows-msvc or
# i686-pc-windows-msvc) and lld-link, freestanding (no C runtime, no Windows SDK): the host
# names its entry point, and KERNEL32_LIB is an import library of the few functions it calls.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${KIT_TRIPLE})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-ffreestanding -fno-stack-protector")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -nostdlib -Wl,-entry:HostMain -Wl,-subsystem:console -Wl,-nodefaultlib")
set(CMAKE_C_STANDARD_LIBRARIES "${KERNEL32_LIB}" CACHE STRING "")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIT_TRIPLE KERNEL32_LIB)
