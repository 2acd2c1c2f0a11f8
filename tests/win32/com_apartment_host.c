/*
 * A host that cares about its thread's COM apartment: a conversion must leave it as the host
 * set it, or unset.
 *
 *   com_apartment_host mta-after|sta-before KEYFILE INPUT OUTPUT
 *
 * mta-after: converts on a thread without COM, then asks for the multithreaded apartment,
 * which must be granted (S_OK). sta-before: enters the single-threaded apartment, converts, and
 * the thread must still be in it (STA again gives S_FALSE, MTA gives RPC_E_CHANGED_MODE).
 */
#include <objbase.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef int(__cdecl *ConvertFunction)(const char *, const char *);
typedef int(__cdecl *SetKeyFunction)(const unsigned char *, int);

static int Convert(const char *keyPath, const char *input, const char *output) {
    unsigned char key[360];
    size_t got = 0;
    FILE *file = fopen(keyPath, "rb");
    HMODULE library = LoadLibraryA("VIZizoVive.dll");
    ConvertFunction convert;
    SetKeyFunction setKey;
    if (file != NULL) {
        got = fread(key, 1, sizeof key, file);
        fclose(file);
    }
    if (library == NULL || got != sizeof key) {
        return -1;
    }
    convert = (ConvertFunction)(void *)GetProcAddress(library, "KTConverToBStyleMergeData");
    setKey = (SetKeyFunction)(void *)GetProcAddress(library, "KTSetPayloadKey");
    if (convert == NULL || setKey == NULL || setKey(key, (int)sizeof key) != 0) {
        return -1;
    }
    return convert(input, output);
}

int main(int argc, char **argv) {
    int result;
    if (argc != 5) {
        fprintf(stderr, "usage: com_apartment_host mta-after|sta-before KEY INPUT OUTPUT\n");
        return 2;
    }
    if (strcmp(argv[1], "mta-after") == 0) {
        result = Convert(argv[2], argv[3], argv[4]);
        printf("result %d, multithreaded apartment afterwards: %s\n", result,
               CoInitializeEx(NULL, COINIT_MULTITHREADED) == S_OK ? "granted" : "refused");
        return 0;
    }
    if (CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) != S_OK) {
        printf("could not enter the single-threaded apartment\n");
        return 1;
    }
    result = Convert(argv[2], argv[3], argv[4]);
    printf("result %d, still single-threaded: %s\n", result,
           CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_FALSE &&
                   CoInitializeEx(NULL, COINIT_MULTITHREADED) == RPC_E_CHANGED_MODE
               ? "yes"
               : "no");
    return 0;
}
