/*
 * HandWriteDll.dll stand-ins that misbehave as a host's own re-saver might; one of these is
 * built per STANDIN_* definition, each into a folder of its own:
 *   STANDIN_READ_ONLY    sets the picture file read-only and reports success
 *   STANDIN_ERROR        reports an error code and leaves the picture as it is
 *   STANDIN_OTHER_BYTES  writes other bytes to the destination and reports success
 *   STANDIN_KEEPS_OPEN   keeps the picture open (sharing reads only) and reports success
 */
#include <stdio.h>
#include <windows.h>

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
#elif defined(STANDIN_KEEPS_OPEN)
    (void)destination;
    return CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL) != INVALID_HANDLE_VALUE
               ? 0
               : 9;
#else
#error "one STANDIN_ behaviour must be defined"
#endif
}
