/*
 * A host with UTF-16 paths, as a C# or Delphi host has them: it sets the key and converts each
 * pair through KTConverToBStyleMergeDataW, then again to OUTPUT with ".ex" after it through
 * KTConvertFileExW, whatever the ANSI code page of the system. The paths come as the system
 * gives them to wmain, in UTF-16.
 *
 *   wide_path_host KEYFILE INPUT OUTPUT [INPUT OUTPUT ...]
 *
 * Prints "pair N: RESULT RESULT-EX STAGE-EX" per pair and, on standard error, the ANSI code
 * page; exits with the number of pairs that did not give 0 twice.
 */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

#include "VIZizoVive.h"

int wmain(int argc, wchar_t **argv) {
    unsigned char key[KT_PAYLOAD_KEY_LENGTH];
    size_t got = 0;
    FILE *keyFile;
    int failed = 0;
    int i;
    if (argc < 4 || argc % 2 != 0) {
        fprintf(stderr, "usage: wide_path_host KEYFILE INPUT OUTPUT [INPUT OUTPUT ...]\n");
        return 100;
    }
    fprintf(stderr, "host: ANSI code page %u\n", GetACP());
    keyFile = _wfopen(argv[1], L"rb");
    if (keyFile != NULL) {
        got = fread(key, 1, sizeof key, keyFile);
        fclose(keyFile);
    }
    if (got != sizeof key || KTSetPayloadKey(key, (int)sizeof key) != 0) {
        fprintf(stderr, "wide_path_host: cannot set the key\n");
        return 100;
    }
    for (i = 2; i + 1 < argc; i += 2) {
        KTOutcome outcome;
        size_t length = wcslen(argv[i + 1]);
        wchar_t *exOutput = malloc((length + 4) * sizeof(wchar_t));
        int result;
        int resultEx;
        if (exOutput == NULL) {
            return 100;
        }
        wcscpy(exOutput, argv[i + 1]);
        wcscat(exOutput, L".ex");
        memset(&outcome, 0, sizeof outcome);
        outcome.size = sizeof outcome;
        result = KTConverToBStyleMergeDataW(argv[i], argv[i + 1]);
        resultEx = KTConvertFileExW(argv[i], exOutput, 0, &outcome);
        printf("pair %d: %d %d %d\n", i / 2, result, resultEx, outcome.stage);
        if (result != 0 || resultEx != 0) {
            fprintf(stderr, "pair %d: %s\n", i / 2, outcome.message);
            ++failed;
        }
        free(exOutput);
    }
    return failed;
}
