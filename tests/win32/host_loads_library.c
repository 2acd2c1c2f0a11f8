/*
 * A host as an integrator writes one: it loads VIZizoVive.dll by name, finds the exports, sets
 * the key and converts each pair of files; the trace goes to the debugger output.
 *
 *   host_loads_library KEYFILE INPUT OUTPUT [INPUT OUTPUT ...]
 */
#include <stdio.h>
#include <windows.h>

typedef int(__cdecl *ConvertFunction)(const char *, const char *);
typedef int(__cdecl *SetKeyFunction)(const unsigned char *, int);

int main(int argc, char **argv) {
    unsigned char key[360];
    FILE *keyFile;
    size_t got = 0;
    HMODULE library;
    ConvertFunction convert;
    SetKeyFunction setKey;
    int i;
    if (argc < 4 || argc % 2 != 0) {
        fprintf(stderr, "usage: host_loads_library KEYFILE INPUT OUTPUT [INPUT OUTPUT ...]\n");
        return 2;
    }
    library = LoadLibraryA("VIZizoVive.dll");
    if (library == NULL) {
        fprintf(stderr, "host: cannot load VIZizoVive.dll (error %lu)\n", GetLastError());
        return 2;
    }
    convert = (ConvertFunction)(void *)GetProcAddress(library, "KTConverToBStyleMergeData");
    setKey = (SetKeyFunction)(void *)GetProcAddress(library, "KTSetPayloadKey");
    if (convert == NULL || setKey == NULL) {
        fprintf(stderr, "host: VIZizoVive.dll lacks an export\n");
        return 2;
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
