/*
 * A host that loads a DLL (beside it), uses it and frees it again, CYCLES times, and prints how
 * much its private bytes grew over the cycles after the first ten (which settle what the
 * process keeps of any DLL's first load). What it does with the DLL:
 *   convert  VIZizoVive.dll: sets the key from KEYFILE and converts INPUT into OUTPUT
 *   resave   HandWriteDll.dll: SaveGifAsGif of INPUT into OUTPUT
 *   load     any DLL: nothing (the control DLL, whose growth is the system loader's)
 *
 *   load_cycles_host convert|resave|load DLL CYCLES KEYFILE INPUT OUTPUT
 *
 * Prints "growth N bytes over M cycles".
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int(__cdecl *ConvertFunction)(const char *, const char *);
typedef int(__cdecl *SetKeyFunction)(const unsigned char *, int);
typedef int(__stdcall *ResaveFunction)(const char *, const char *);

enum Use { USE_LOAD, USE_CONVERT, USE_RESAVE };

/* The committed private memory of the process, region by region (what Task Manager calls its
 * private bytes; Wine reports no PrivateUsage, so the regions are summed here). */
static SIZE_T PrivateBytes(void) {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char *address = NULL;
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += region.RegionSize;
        }
        address = (const char *)region.BaseAddress + region.RegionSize;
        if (address < (const char *)region.BaseAddress) {
            break;
        }
    }
    return total;
}

/* One cycle: load, use as asked, free. 0 on success. */
static int Cycle(enum Use use, const char *dll, const unsigned char *key, const char *input,
                 const char *output) {
    HMODULE library = LoadLibraryA(dll);
    int result = 0;
    if (library == NULL) {
        return 1;
    }
    if (use == USE_CONVERT) {
        ConvertFunction convert =
            (ConvertFunction)(void *)GetProcAddress(library, "KTConverToBStyleMergeData");
        SetKeyFunction setKey = (SetKeyFunction)(void *)GetProcAddress(library, "KTSetPayloadKey");
        result = convert == NULL || setKey == NULL || setKey(key, 360) != 0 ||
                 convert(input, output) != 0;
    } else if (use == USE_RESAVE) {
        ResaveFunction resave = (ResaveFunction)(void *)GetProcAddress(library, "SaveGifAsGif");
        result = resave == NULL || resave(input, output) != 0;
    }
    FreeLibrary(library);
    return result;
}

int main(int argc, char **argv) {
    unsigned char key[360];
    size_t got = 0;
    FILE *file;
    enum Use use;
    const char *dll;
    int cycles;
    int i;
    SIZE_T settled;
    if (argc != 7) {
        fprintf(stderr, "usage: load_cycles_host convert|resave|load DLL CYCLES KEYFILE INPUT "
                        "OUTPUT\n");
        return 2;
    }
    use = strcmp(argv[1], "convert") == 0  ? USE_CONVERT
          : strcmp(argv[1], "resave") == 0 ? USE_RESAVE
                                           : USE_LOAD;
    dll = argv[2];
    argv += 1;
    cycles = atoi(argv[2]);
    file = fopen(argv[3], "rb");
    if (file != NULL) {
        got = fread(key, 1, sizeof key, file);
        fclose(file);
    }
    if (got != sizeof key || cycles <= 10) {
        fprintf(stderr, "load_cycles_host: no key, or too few cycles\n");
        return 2;
    }
    for (i = 0; i < 10; ++i) {
        if (Cycle(use, dll, key, argv[4], argv[5]) != 0) {
            fprintf(stderr, "load_cycles_host: cycle %d failed\n", i);
            return 1;
        }
    }
    settled = PrivateBytes();
    for (i = 10; i < cycles; ++i) {
        if (Cycle(use, dll, key, argv[4], argv[5]) != 0) {
            fprintf(stderr, "load_cycles_host: cycle %d failed\n", i);
            return 1;
        }
    }
    printf("growth %ld bytes over %d cycles (private bytes %lu after them)\n",
           (long)(PrivateBytes() - settled), cycles - 10, (unsigned long)PrivateBytes());
    return 0;
}
