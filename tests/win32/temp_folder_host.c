/*
 * A host that loads VIZizoVive.dll beside it (and the HandWriteDll.dll beside that), points the
 * process's temporary folder at TEMP-FOLDER, sets the key and converts one record.
 *
 *   temp_folder_host TEMP-FOLDER KEYFILE INPUT OUTPUT
 *
 * Prints "result N".
 */
#include <stdio.h>
#include <windows.h>

typedef int(__cdecl *ConvertFunction)(const char *, const char *);
typedef int(__cdecl *SetKeyFunction)(const unsigned char *, int);

int main(int argc, char **argv) {
    unsigned char key[360];
    size_t got = 0;
    FILE *file;
    HMODULE library;
    ConvertFunction convert;
    SetKeyFunction setKey;
    if (argc != 5) {
        fprintf(stderr, "usage: temp_folder_host TEMP-FOLDER KEYFILE INPUT OUTPUT\n");
        return 2;
    }
    SetEnvironmentVariableA("TMP", argv[1]);
    SetEnvironmentVariableA("TEMP", argv[1]);
    file = fopen(argv[2], "rb");
    if (file != NULL) {
        got = fread(key, 1, sizeof key, file);
        fclose(file);
    }
    library = LoadLibraryA("VIZizoVive.dll");
    if (library == NULL || got != sizeof key) {
        fprintf(stderr, "temp_folder_host: no VIZizoVive.dll or no key\n");
        return 2;
    }
    convert = (ConvertFunction)(void *)GetProcAddress(library, "KTConverToBStyleMergeData");
    setKey = (SetKeyFunction)(void *)GetProcAddress(library, "KTSetPayloadKey");
    if (convert == NULL || setKey == NULL || setKey(key, (int)sizeof key) != 0) {
        fprintf(stderr, "temp_folder_host: VIZizoVive.dll lacks an export\n");
        return 2;
    }
    printf("result %d\n", convert(argv[3], argv[4]));
    return 0;
}
