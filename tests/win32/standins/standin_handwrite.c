/*
 * HandWriteDll.dll stand-ins that misbehave as a host's own re-saver might; one of these is
 * built per STANDIN_* definition, each into a folder of its own:
 *   STANDIN_READ_ONLY    sets the picture file read-only and reports success
 *   STANDIN_ERROR        reports an error code and leaves the picture as it is
 *   STANDIN_OTHER_BYTES  writes other bytes to the destination and reports success
 *   STANDIN_KEEPS_OPEN   keeps the picture open (sharing reads only) for 300 ms after it
 *                        returns, as a scanner or a background thread of its own might
 *   STANDIN_NEVER_CLOSES keeps the picture open (sharing reads only) for good
 */
#include <stdio.h>
#include <windows.h>

#if defined(STANDIN_KEEPS_OPEN)
static DWORD WINAPI CloseLater(LPVOID held) {
    Sleep(300);
    CloseHandle((HANDLE)held);
    return 0;
}
#endif

__declspec(dllexport) int __stdcall SaveGifAsGif(const char *source, const char *destination) {
#if defined(STANDIN_READ_ONLY)
    (void)destination;
    return SetFileAttributesA(source, FILE_ATTRIBUTE_READONLY) ? 0 : 9;
#elif defined(STANDIN_ERROR)
    (void)source;
    (void)destination;
    return 7;
#elif defined(STANDIN_OTHER_BYTES)
    FILE *file = fopen(destination, "wb");
    (void)source;
    if (file == NULL) {
        return 9;
    }
    fputs("other bytes", file);
    return fclose(file) == 0 ? 0 : 9;
#elif defined(STANDIN_KEEPS_OPEN) || defined(STANDIN_NEVER_CLOSES)
    HANDLE held = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    (void)destination;
    if (held == INVALID_HANDLE_VALUE) {
        return 9;
    }
#if defined(STANDIN_KEEPS_OPEN)
    CloseHandle(CreateThread(NULL, 0, CloseLater, held, 0, NULL));
#endif
    return 0;
#else
#error "one STANDIN_ behaviour must be defined"
#endif
}
