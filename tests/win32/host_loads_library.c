/*
 * A host as an integrator writes one: it loads VIZizoVive.dll by name (or, where the environment
 * variable VIZIZOVIVE_DLL names it, by that full path, as the README says: with
 * LOAD_WITH_ALTERED_SEARCH_PATH, so that HandWriteDll.dll is found beside it), finds the exports,
 * sets the key and converts each pair of files; the trace goes to the debugger output.
 *
 *   host_loads_library [--code-page N] KEYFILE INPUT OUTPUT [INPUT OUTPUT ...]
 *
 * With --code-page it sets the code page of record texts first and says on standard error which
 * ANSI code page the system has.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int(__cdecl *ConvertFunction)(const char *, const char *);
typedef int(__cdecl *SetKeyFunction)(const unsigned char *, int);
typedef int(__cdecl *SetCodePageFunction)(int);

int main(int argc, char **argv) {
    unsigned char key[360];
    FILE *keyFile;
    size_t got = 0;
    HMODULE library;
    ConvertFunction convert;
    SetKeyFunction setKey;
    int i;
    int codePage = 0;
    const char *dllPath;
    if (argc > 2 && strcmp(argv[1], "--code-page") == 0) {
        codePage = atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 4 || argc % 2 != 0) {
        fprintf(stderr,
                "usage: host_loads_library [--code-page N] KEYFILE INPUT OUTPUT "
                "[INPUT OUTPUT ...]\n");
        return 2;
    }
    dllPath = getenv("VIZIZOVIVE_DLL");
    if (dllPath != NULL) {
        library = LoadLibraryExA(dllPath, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
        dllPath = "VIZizoVive.dll";
        library = LoadLibraryA(dllPath);
    }
    if (library == NULL) {
        fprintf(stderr, "host: cannot load %s (error %lu)\n", dllPath, GetLastError());
        return 2;
    }
    convert = (ConvertFunction)(void *)GetProcAddress(library, "KTConverToBStyleMergeData");
    setKey = (SetKeyFunction)(void *)GetProcAddress(library, "KTSetPayloadKey");
    if (convert == NULL || setKey == NULL) {
        fprintf(stderr, "host: VIZizoVive.dll lacks an export\n");
        return 2;
    }
    if (codePage != 0) {
        SetCodePageFunction setCodePage =
            (SetCodePageFunction)(void *)GetProcAddress(library, "KTSetCodePage");
        if (setCodePage == NULL || setCodePage(codePage) != 0) {
            fprintf(stderr, "host: cannot set the code page %d\n", codePage);
            return 2;
        }
        fprintf(stderr, "host: ANSI code page %u\n", GetACP());
    }
    keyFile = fopen(argv[1], "rb");
    if (keyFile != NULL) {
        got = fread(key, 1, sizeof key, keyFile);
        fclose(keyFile);
    }
    if (got != sizeof key || setKey(key, (int)sizeof key) != 0) {
        fprintf(stderr, "host: cannot use the key file %s\n", argv[1]);
        return 2;
    }
    for (i = 2; i + 1 < argc; i += 2) {
        printf("%s %d\n", argv[i], convert(argv[i], argv[i + 1]));
        fflush(stdout);
    }
    FreeLibrary(library);
    return 0;
}
