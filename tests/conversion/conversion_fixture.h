// A conversion through the export, in a scratch folder with its own temporary folder, the test
// key and captured trace lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "VIZizoVive.h"
#include "conversion/seal_image.h"
#include "tests/support/test_support.h"

namespace vizizovive::testing {

class ConversionTest : public ::testing::Test {
  protected:
    ConversionTest()
        : input(work.File("input.txt")),
          output(work.File("output.txt")),
          tempFolder(work.File("tmp")) {
        const char *former = std::getenv("TMPDIR");
        hadTmpdir = former != nullptr;
        formerTmpdir = hadTmpdir ? former : "";
        ::mkdir(tempFolder.c_str(), 0700);
        ::setenv("TMPDIR", tempFolder.c_str(), 1);
    }
    ~ConversionTest() override {
        SetGifResaver(nullptr);
        if (hadTmpdir) {
            ::setenv("TMPDIR", formerTmpdir.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    int Convert() { return KTConverToBStyleMergeData(input.c_str(), output.c_str()); }

    int ConvertRecord(const SealRecord &record) {
        WriteFile(input, record.InputText());
        return Convert();
    }

    // The output's document text, decoded by OpenSSL.
    std::string OutputDocument() const { return DecodeBase64WithOpenSsl(ReadFile(output)); }

    // Each child of sealinfo by name, in document order, parsed by pugixml.
    std::vector<std::pair<std::string, std::string>> OutputElements() const;

    bool hadTmpdir = false;
    std::string formerTmpdir;
    ScratchFolder work;
    HostKeyScope key;
    TraceCapture trace;
    const std::string input;
    const std::string output;
    const std::string tempFolder;
};

}  // namespace vizizovive::testing
