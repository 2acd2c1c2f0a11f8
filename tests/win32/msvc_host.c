/*
 * A host as MSVC builds one: compiled for the MSVC ABI (clang --target=*-windows-msvc) against
 * the kit's VIZizoVive.h and linked by an MSVC-compatible linker (lld-link) against the kit's
 * VIZizoVive.lib (and HandWriteDll.lib, whose SaveGifAsGif is stdcall on 32-bit), so that the
 * DLLs are imported as an MSVC-built program imports them. It needs no C runtime: the paths come
 * from the environment (VIZIZOVIVE_HOST_INPUT, VIZIZOVIVE_HOST_OUTPUT, and VIZIZOVIVE_HOST_GIF,
 * a GIF it re-saves into itself first), it writes the library's version and the results to
 * standard output, and exits with the conversion's result.
 */
#include "HandWriteDll.h"
#include "VIZizoVive.h"

#define HOST_IMPORT __declspec(dllimport)
#define HOST_STDCALL __stdcall
typedef void *Handle;

HOST_IMPORT unsigned long HOST_STDCALL GetEnvironmentVariableA(const char *name, char *buffer,
                                                               unsigned long size);
HOST_IMPORT Handle HOST_STDCALL GetStdHandle(unsigned long which);
HOST_IMPORT int HOST_STDCALL WriteFile(Handle file, const void *data, unsigned long size,
                                       unsigned long *written, void *overlapped);
HOST_IMPORT void HOST_STDCALL ExitProcess(unsigned int code);

static char inputPath[1024];
static char outputPath[1024];
static char gifPath[1024];

static void Write(const char *text);

static void WriteNumber(int number) {
    char digits[4];
    digits[0] = (char)('0' + number / 100 % 10);
    digits[1] = (char)('0' + number / 10 % 10);
    digits[2] = (char)('0' + number % 10);
    digits[3] = '\0';
    Write(digits);
}

static void Write(const char *text) {
    unsigned long length = 0;
    unsigned long written;
    while (text[length] != '\0') {
        ++length;
    }
    WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

void HostMain(void) {
    int result;
    if (GetEnvironmentVariableA("VIZIZOVIVE_HOST_INPUT", inputPath, sizeof inputPath) == 0 ||
        GetEnvironmentVariableA("VIZIZOVIVE_HOST_OUTPUT", outputPath, sizeof outputPath) == 0) {
        Write("host: VIZIZOVIVE_HOST_INPUT and VIZIZOVIVE_HOST_OUTPUT name the files\n");
        ExitProcess(2);
    }
    if (KTSetCodePage(936) != 0) {
        ExitProcess(3);
    }
    if (GetEnvironmentVariableA("VIZIZOVIVE_HOST_GIF", gifPath, sizeof gifPath) != 0) {
        Write("resave ");
        WriteNumber(SaveGifAsGif(gifPath, gifPath));
        Write("\n");
    }
    result = KTConverToBStyleMergeData(inputPath, outputPath);
    Write("version ");
    Write(KTVersion());
    Write("\nresult ");
    WriteNumber(result);
    Write("\n");
    ExitProcess((unsigned int)result);
}
