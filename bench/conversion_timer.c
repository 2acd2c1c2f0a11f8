/*
 * conversion_timer LIBRARY KEYFILE INPUT OUTPUT COUNT [BEFORE]: loads a build's libVIZizoVive.so
 * (this tree's or another commit's), sets the key from KEYFILE, converts INPUT to OUTPUT COUNT
 * times after a few unmeasured ones, and prints the median time of one conversion in
 * microseconds and the growth of the process's peak memory over the conversions in bytes.
 * With BEFORE, that input is converted once first (a large record before small ones, say).
 * bench/versus_baseline.sh and bench/size_sweep.sh run it.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

typedef int (*Convert)(const char *, const char *);
typedef int (*SetKey)(const unsigned char *, int);
typedef void (*SetSink)(void (*)(const char *));

static void Quiet(const char *line) {
    (void)line;
}

static int Ascending(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static long PeakKilobytes(void) {
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

int main(int argc, char **argv) {
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: conversion_timer LIBRARY KEYFILE INPUT OUTPUT COUNT [BEFORE]\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "conversion_timer: %s\n", dlerror());
        return 1;
    }
    Convert convert = (Convert)dlsym(library, "KTConverToBStyleMergeData");
    SetKey setKey = (SetKey)dlsym(library, "KTSetPayloadKey");
    SetSink setSink = (SetSink)dlsym(library, "KTSetTraceSink");
    unsigned char key[1024];
    FILE *keyFile = fopen(argv[2], "rb");
    const size_t keyLength = keyFile != NULL ? fread(key, 1, sizeof key, keyFile) : 0;
    if (keyFile != NULL) {
        fclose(keyFile);
    }
    const int count = atoi(argv[5]);
    if (convert == NULL || setKey == NULL || setSink == NULL || keyLength == 0 || count < 1 ||
        setKey(key, (int)keyLength) != 0) {
        fprintf(stderr, "conversion_timer: cannot set up %s with %s\n", argv[1], argv[2]);
        return 1;
    }
    /* The library keeps its own copy of the key. */
    for (size_t i = 0; i < sizeof key; ++i) {
        ((volatile unsigned char *)key)[i] = 0;
    }
    setSink(Quiet);
    if (argc == 7 && convert(argv[6], argv[4]) != 0) {
        fprintf(stderr, "conversion_timer: %s does not convert with %s\n", argv[6], argv[1]);
        return 1;
    }
    const long peakBefore = PeakKilobytes();
    double *times = malloc(sizeof(double) * (size_t)count);
    for (int i = -5; i < count; ++i) {
        const double start = Now();
        if (convert(argv[3], argv[4]) != 0) {
            fprintf(stderr, "conversion_timer: %s does not convert with %s\n", argv[3], argv[1]);
            return 1;
        }
        if (i >= 0) {
            times[i] = Now() - start;
        }
    }
    qsort(times, (size_t)count, sizeof(double), Ascending);
    printf("%.1f %ld\n", times[count / 2], (PeakKilobytes() - peakBefore) * 1024);
    free(times);
    return 0;
}
