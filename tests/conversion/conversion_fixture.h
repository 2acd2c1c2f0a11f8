// A conversion through the export, in a scratch folder with its own temporary folder, the test
// key and captured trace lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VIZizoVive.h"
#include "conversion/picture_resave.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

namespace vizizovive::testing {

using Elements = std::vector<std::pair<std::string, std::string>>;

// The children of the document's sealinfo by name and text, as an XML parser that nobody here
// wrote reads them: pugixml on POSIX, the system's MSXML on Windows.
Elements ParseSealInfo(const std::string &documentText);

// The picture that the output embeds (bs64sealdata, decoded); empty when there is none.
std::string SealDataOf(const Elements &elements);

class ConversionTest : public ::testing::Test {
  protected:
    ConversionTest()
        : input(work.File("input.txt")),
          output(work.File("output.txt")),
          tempFolder(work.File("tmp")) {
        std::filesystem::create_directory(tempFolder);
        tempScope = std::make_unique<TempFolderScope>(TempFolderPath());
    }
    ~ConversionTest() override { platform::SetGifResaver(nullptr); }

    int Convert() { return KTConverToBStyleMergeData(input.c_str(), output.c_str()); }

    int ConvertRecord(const SealRecord &record) {
        WriteFile(input, record.InputText());
        return Convert();
    }

    // The output's document text, decoded by an outside decoder.
    std::string OutputDocument() const { return DecodeBase64Outside(ReadFile(output)); }

    Elements OutputElements() const { return ParseSealInfo(OutputDocument()); }

    // The temporary folder as the platform gives it, with its separator.
    std::string TempFolderPath() const {
#ifdef _WIN32
        return tempFolder + "\\";
#else
        return tempFolder + "/";
#endif
    }

    ScratchFolder work;
    HostKeyScope key;
    TraceCapture trace;
    const std::string input;
    const std::string output;
    const std::string tempFolder;
    std::unique_ptr<TempFolderScope> tempScope;
};

}  // namespace vizizovive::testing
