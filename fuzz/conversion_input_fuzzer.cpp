// The whole conversion from arbitrary bytes of an input file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "VIZizoVive.h"
#include "fuzz/fuzz_support.h"

namespace {

void WriteInput(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        vizizovive::fuzzing::Fail("cannot write the input");
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Every result is one of the codes, and no temporary picture outlives the call.
void CheckConversion(const std::string &input) {
    const std::string &folder = vizizovive::fuzzing::ScratchFolder();
    const std::string output = folder + "/output.txt";
    const int result = KTConverToBStyleMergeData(input.c_str(), output.c_str());
    switch (result) {
        case 0:
        case 101:
        case 102:
        case 104:
        case 105:
        case 106:
        case 404:
            break;
        default:
            vizizovive::fuzzing::Fail("a result code that does not exist");
    }
    // The process's workspace stays until it exits; no picture may stay in it.
    std::error_code ignored;
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(folder + "/tmp", ignored)) {
        if (!entry.is_directory()) {
            vizizovive::fuzzing::Fail("a temporary file was left behind");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vizizovive::fuzzing::UseTestKey();
    const std::string input = vizizovive::fuzzing::ScratchFolder() + "/input.txt";
    WriteInput(input, data, size);
    CheckConversion(input);
    return 0;
}
