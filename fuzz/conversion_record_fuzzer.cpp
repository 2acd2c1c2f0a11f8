// The conversion of arbitrary plain records: the bytes are wrapped as a producer wraps them, so
// that every input reaches the field mapping.
#include <cstdio>
#include <string>

#include "VIZizoVive.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vizizovive::fuzzing::UseTestKey();
    const std::string &folder = vizizovive::fuzzing::ScratchFolder();
    const std::string input = folder + "/record.txt";
    const std::string text = vizizovive::fuzzing::WrapWithTestKey(
        std::string(reinterpret_cast<const char *>(data), size));
    FILE *file = std::fopen(input.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const int result = KTConverToBStyleMergeData(input.c_str(), (folder + "/out.txt").c_str());
    if (result == 404) {
        vizizovive::fuzzing::Fail("a record gave a file or memory error");
    }
    return 0;
}
