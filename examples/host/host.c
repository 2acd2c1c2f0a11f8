/*
 * A host program as an integrator writes one: it sets the payload key, takes the trace lines,
 * converts one record and reports the result.
 *
 *   host KEYFILE INPUT OUTPUT
 */
#include <stdio.h>
#include <stdlib.h>

#include <VIZizoVive.h>

static void KT_CALL PrintTraceLine(const char *line) {
    fprintf(stderr, "trace: %s\n", line);
}

static int ReadKey(const char *path, unsigned char key[KT_PAYLOAD_KEY_LENGTH]) {
    FILE *file = fopen(path, "rb");
    size_t got = 0;
    if (file != NULL) {
        got = fread(key, 1, KT_PAYLOAD_KEY_LENGTH, file);
        fclose(file);
    }
    return got == KT_PAYLOAD_KEY_LENGTH;
}

int main(int argc, char **argv) {
    unsigned char key[KT_PAYLOAD_KEY_LENGTH];
    int result;
    if (argc != 4) {
        fprintf(stderr, "usage: host KEYFILE INPUT OUTPUT\n");
        return 2;
    }
    if (!ReadKey(argv[1], key) || KTSetPayloadKey(key, KT_PAYLOAD_KEY_LENGTH) != 0) {
        fprintf(stderr, "host: cannot use the key file %s\n", argv[1]);
        return 2;
    }
    KTSetTraceSink(PrintTraceLine);
    result = KTConverToBStyleMergeData(argv[2], argv[3]);
    printf("result %d\n", result);
    fprintf(stderr, "VIZizoVive %s: %s\n", KTVersion(), KTResultText(result));
    return result == KT_RESULT_OK ? EXIT_SUCCESS : EXIT_FAILURE;
}
