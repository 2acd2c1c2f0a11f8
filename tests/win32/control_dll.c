/*
 * The control of the unload-cycle test: a DLL of plain C, linked as ours are (the compiler's
 * runtime static) but without the C++ runtime, so that what loading and freeing it costs is
 * what the system's loader costs, and any more that one of ours costs is its own.
 */
#include <windows.h>

__declspec(dllexport) int ControlValue(void) {
    return 42;
}
