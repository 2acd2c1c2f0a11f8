/*
 * Reads a DLL's version resource as Explorer's properties do (GetFileVersionInfo):
 *
 *   version_info_host DLL
 *
 * prints "fixed A.B.C.D" from the fixed part and "NAME TEXT" for FileVersion, ProductVersion,
 * ProductName and OriginalFilename of the US English, Unicode string table.
 */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void PrintString(const void *info, const char *name) {
    char query[128];
    char *text = NULL;
    UINT length = 0;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", name);
    if (VerQueryValueA(info, query, (void **)&text, &length) && length > 0) {
        printf("%s %s\n", name, text);
    }
}

int main(int argc, char **argv) {
    DWORD ignored = 0;
    DWORD size;
    void *info;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixedLength = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: version_info_host DLL\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    info = malloc(size);
    if (info == NULL || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        fprintf(stderr, "%s: the version resource cannot be read\n", argv[1]);
        return 1;
    }
    if (VerQueryValueA(info, "\\", (void **)&fixed, &fixedLength) && fixed != NULL) {
        printf("fixed %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
               (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
               (unsigned)LOWORD(fixed->dwFileVersionLS));
    }
    PrintString(info, "FileVersion");
    PrintString(info, "ProductVersion");
    PrintString(info, "ProductName");
    PrintString(info, "OriginalFilename");
    free(info);
    return 0;
}
