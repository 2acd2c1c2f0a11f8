// What the statically linked C++ runtime keeps for the life of a DLL, given back when the DLL is
// unloaded: its pool for exceptions thrown when memory runs out (some 18 KB in a 32-bit DLL,
// 73 KB in a 64-bit one), which it never frees by itself, so that each LoadLibrary and
// FreeLibrary of the DLL would leave one more behind in the host. Both DLLs link this file.
#include <windows.h>

namespace __gnu_cxx {
// libstdc++'s own release of that pool (what Valgrind calls at exit).
void __freeres() noexcept;
}  // namespace __gnu_cxx

// reserved is null when the DLL is unloaded by FreeLibrary; at process exit the system takes
// everything back and nothing needs releasing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        __gnu_cxx::__freeres();
    }
    return TRUE;
}
