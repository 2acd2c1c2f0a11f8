/*
 * Another process that holds a file open for a while, as a virus scanner, an indexer or a
 * second writer of the same name does: it opens PATH with the sharing asked for, makes READY
 * (so that the test knows it holds the file), waits MILLISECONDS and closes it.
 *
 *   file_holder PATH none|read|all MILLISECONDS READY
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    DWORD share = 0;
    HANDLE held;
    HANDLE ready;
    if (argc != 5) {
        fprintf(stderr, "usage: file_holder PATH none|read|all MILLISECONDS READY\n");
        return 2;
    }
    if (strcmp(argv[2], "read") == 0) {
        share = FILE_SHARE_READ;
    } else if (strcmp(argv[2], "all") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    }
    held = CreateFileA(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       NULL);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "file_holder: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    ready = CreateFileA(argv[4], GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready != INVALID_HANDLE_VALUE) {
        CloseHandle(ready);
    }
    Sleep((DWORD)atoi(argv[3]));
    CloseHandle(held);
    return 0;
}
