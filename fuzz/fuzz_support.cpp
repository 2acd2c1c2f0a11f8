/*
 * Gives the fuzz targets their process-wide setup: a fixed payload key with a silent trace sink, a
 * scratch folder, and the abort that reports a broken property. The key setup and the folder sit
 * in function-local statics, so the first call does the work and later inputs in the same process
 * reuse it. The host's key and the wrapping helper take their bytes from one function, so text
 * wrapped here fits the key that was set.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "encodings/base64_encode.h"
#include "secrets/payload.h"
#include "secrets/rc4.h"
#include "VIZizoVive.h"

namespace vizizovive::fuzzing {

namespace {

std::string TestKey() {
    std::string key(KT_PAYLOAD_KEY_LENGTH, '\0');
    // Byte 0 is 3 and byte 1 is 10; at i = 37 the sum is 262, which the mask brings back to 6.
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return key;
}

void QuietTrace(const char *) {}

}  // namespace

void UseTestKey() {
    static const bool done = [] {
        const std::string key = TestKey();
        KTSetPayloadKey(reinterpret_cast<const unsigned char *>(key.data()),
                        static_cast<int>(key.size()));
        KTSetTraceSink(QuietTrace);
        return true;
    }();
    (void)done;
}

std::string WrapWithTestKey(const std::string &plain) {
    static const std::string key = TestKey();
    return WrapPayload(plain, reinterpret_cast<const unsigned char *>(key.data()), key.size());
}

const std::string &ScratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/vzv-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            Fail("cannot make a scratch folder");
        }
        const std::string made = pattern;
        // TMPDIR points inside the scratch folder, so temporary files made through it go away with
        // the folder.
        const std::string temporary = made + "/tmp";
        ::mkdir(temporary.c_str(), 0700);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        // Gone with the run; a run that ends in a crash keeps it, with what it wrote. The path
        // is kept in plain memory: the string is destroyed before the exit handler runs.
        static char removedAtExit[sizeof pattern];
        std::memcpy(removedAtExit, pattern, sizeof pattern);
        // atexit takes a plain function pointer, so the lambda captures nothing and reaches the
        // path through the static array. The error_code overload reports a failed removal without
        // throwing during exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removedAtExit, ignored);
        });
        return made;
    }();
    return folder;
}

void Fail(const char *what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

}  // namespace vizizovive::fuzzing
