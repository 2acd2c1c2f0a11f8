// The outcome of a conversion, as KTConvertFileEx, KTConvertBufferEx and KTLastOutcome give it:
// every way a conversion can end, with its code, stage, system error, path, message and what
// became of the picture.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "HandWriteDll.h"
#include "VIZizoVive.h"
#include "conversion/key_lookup.h"
#include "secrets/host_key.h"
#include "tests/conversion/conversion_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vizizovive::testing {
namespace {

#ifdef _WIN32
constexpr int MISSING_FILE = ERROR_FILE_NOT_FOUND;
constexpr int MISSING_FOLDER = ERROR_PATH_NOT_FOUND;
constexpr int DISK_FULL = ERROR_DISK_FULL;
#else
constexpr int MISSING_FILE = ENOENT;
constexpr int MISSING_FOLDER = ENOENT;
constexpr int DISK_FULL = ENOSPC;
#endif

// A record whose picture is no GIF at all.
SealRecord RecordWithoutGif() {
    SealRecord record;
    record.image = "plain bytes, no picture";
    return record;
}

// What the re-saver is told to give, for the cases that need it.
int resaverResult = HW_OK;
int resaverError = 0;
int HW_CALL ResaveAsTold(const char *, const char *) {
#ifdef _WIN32
    SetLastError(static_cast<DWORD>(resaverError));
#else
    errno = resaverError;
#endif
    return resaverResult;
}

class Outcome : public ConversionTest {
  public:
    using ConversionTest::input;
    using ConversionTest::output;
    using ConversionTest::work;

    KTOutcome ConvertEx(unsigned int options = 0) {
        KTOutcome outcome{};
        outcome.size = sizeof outcome;
        returned = KTConvertFileEx(input.c_str(), outputPath.c_str(), options, &outcome);
        return outcome;
    }
    KTOutcome LastAfterClassic() {
        returned = KTConverToBStyleMergeData(input.c_str(), outputPath.c_str());
        KTOutcome outcome{};
        outcome.size = sizeof outcome;
        EXPECT_EQ(KTLastOutcome(&outcome), 0);
        return outcome;
    }
    void TellResaver(int result, int error) {
        resaverResult = result;
        resaverError = error;
        platform::SetGifResaver(ResaveAsTold);
    }

    std::string outputPath = output;
    int returned = -1;
};

// The path the outcome names for each case.
enum class Concerns { Nothing, Input, Output, KeyFile };

struct EndCase {
    const char *name;
    std::function<void(Outcome &)> arrange;
    int result;
    int stage;
    int systemError;
    int picture;
    Concerns concerns;
    const char *messageHolds;
};

std::string PathOf(const Outcome &test, Concerns concerns, const std::string &keyFile) {
    switch (concerns) {
        case Concerns::Input:
            return test.input;
        case Concerns::Output:
            return test.outputPath;
        case Concerns::KeyFile:
            return keyFile;
        case Concerns::Nothing:
            break;
    }
    return "";
}

const std::string &MissingKeyFile(Outcome &test) {
    static std::string path;
    path = test.work.File("no.key");
    return path;
}

const EndCase END_CASES[] = {
    {"a picture that is not a GIF", [](Outcome &) {}, 0, KT_STAGE_DONE, 0, KT_PICTURE_NOT_GIF,
     Concerns::Nothing, "the output file has been written"},
#ifndef _WIN32
    {"a clean GIF",
     [](Outcome &t) {
         SealRecord record;
         record.image = MakeGif(16, 16);
         WriteFile(t.input, record.InputText());
     },
     0, KT_STAGE_DONE, 0, KT_PICTURE_CLEAN, Concerns::Nothing, "written"},
#endif
    {"a missing input", [](Outcome &t) { std::remove(t.input.c_str()); }, 404, KT_STAGE_INPUT,
     MISSING_FILE, KT_PICTURE_NONE, Concerns::Input, "Cannot open file"},
    {"an output folder that is not there",
     [](Outcome &t) { t.outputPath = t.work.File("no-folder") + "/out.txt"; }, 404, KT_STAGE_OUTPUT,
     MISSING_FOLDER, KT_PICTURE_NOT_GIF, Concerns::Output, "no-folder"},
    {"a missing key file",
     [](Outcome &t) {
         ForgetHostPayloadKey();
         SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, MissingKeyFile(t));
     },
     404, KT_STAGE_KEY, MISSING_FILE, KT_PICTURE_NONE, Concerns::KeyFile, "Payload key file"},
    {"a wrong key",
     [](Outcome &t) {
         SealRecord record = RecordWithoutGif();
         record.key = Bytes(PAYLOAD_KEY_LENGTH, 'W');
         WriteFile(t.input, record.InputText());
     },
     104, KT_STAGE_SPLIT, 0, KT_PICTURE_NONE, Concerns::Nothing, "fewer than 21 fields"},
    {"an input that is not base64", [](Outcome &t) { WriteFile(t.input, "not base64!"); }, 101,
     KT_STAGE_UNWRAP, 0, KT_PICTURE_NONE, Concerns::Nothing, "not strict base64, at byte 10"},
    {"a picture field that is not base64",
     [](Outcome &t) {
         SealRecord record;
         record.rawPayloadFields = true;
         record.rawImageField = "*";
         record.rawSignatureField = "CgA=";
         WriteFile(t.input, record.InputText());
     },
     102, KT_STAGE_PICTURE, 0, KT_PICTURE_NONE, Concerns::Nothing, "field 20"},
    {"a signature too long",
     [](Outcome &t) {
         SealRecord record = RecordWithoutGif();
         record.signature = Bytes(6145, 'S');
         WriteFile(t.input, record.InputText());
     },
     106, KT_STAGE_SIGNATURE, 0, KT_PICTURE_NOT_GIF, Concerns::Nothing, "6144"},
    {"a re-save that failed on a full disk",
     [](Outcome &t) { t.TellResaver(HW_ERROR_WRITE, DISK_FULL); }, 0, KT_STAGE_DONE, 0,
     KT_PICTURE_RESAVE_FAILED, Concerns::Nothing, "written"},
    {"a GIF the re-saver declines", [](Outcome &t) { t.TellResaver(HW_ERROR_TOO_LARGE, 0); }, 0,
     KT_STAGE_DONE, 0, KT_PICTURE_DECLINED, Concerns::Nothing, "written"},
#ifndef _WIN32
    {"a full disk under the output",
     [](Outcome &t) {
         t.outputPath = t.work.File("full.txt");
         std::remove(t.outputPath.c_str());
         ASSERT_EQ(::symlink("/dev/full", t.outputPath.c_str()), 0);
     },
     404, KT_STAGE_OUTPUT, ENOSPC, KT_PICTURE_NOT_GIF, Concerns::Nothing, "No space left"},
#endif
};

void ExpectEnd(const EndCase &c, const KTOutcome &outcome, const std::string &path,
               const char *way) {
    SCOPED_TRACE(std::string(c.name) + ", " + way);
    EXPECT_EQ(outcome.size, sizeof outcome);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.stage, c.stage);
    EXPECT_EQ(outcome.systemError, c.systemError);
    EXPECT_EQ(outcome.picture, c.picture);
    if (c.concerns == Concerns::Output) {
        // The output, or its folder where no file could be made there.
        EXPECT_TRUE(*outcome.path != '\0' && path.rfind(outcome.path, 0) == 0) << outcome.path;
    } else if (!path.empty()) {
        EXPECT_EQ(std::string(outcome.path), path);
    } else if (c.concerns == Concerns::Nothing && c.result != KT_RESULT_FILE_OR_MEMORY_ERROR) {
        EXPECT_STREQ(outcome.path, "");
    }
    EXPECT_NE(std::string(outcome.message).find(c.messageHolds), std::string::npos)
        << outcome.message;
    EXPECT_EQ(std::strchr(outcome.message, '\n'), nullptr);
    const bool kept = c.picture != KT_PICTURE_NONE && c.picture != KT_PICTURE_CLEAN;
    EXPECT_EQ(*outcome.pictureReason != '\0', kept) << outcome.pictureReason;
}

class EveryEnd : public Outcome, public ::testing::WithParamInterface<EndCase> {
  protected:
    ~EveryEnd() override { UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE); }
};

TEST_P(EveryEnd, IsToldByTheOutcomeOfEachWay) {
    const EndCase &c = GetParam();
    for (const char *way : {"KTConvertFileEx", "KTLastOutcome after the classic export"}) {
        WriteFile(input, RecordWithoutGif().InputText());
        std::remove(output.c_str());
        outputPath = output;
        c.arrange(*this);
        const KTOutcome outcome =
            std::strcmp(way, "KTConvertFileEx") == 0 ? ConvertEx() : LastAfterClassic();
        EXPECT_EQ(returned, c.result) << c.name << ", " << way;
        ExpectEnd(c, outcome, PathOf(*this, c.concerns, MissingKeyFile(*this)), way);
        platform::SetGifResaver(nullptr);
        KTSetPayloadKey(reinterpret_cast<const unsigned char *>(TestKeyBytes().data()),
                        PAYLOAD_KEY_LENGTH);
    }
}

INSTANTIATE_TEST_SUITE_P(Outcome, EveryEnd, ::testing::ValuesIn(END_CASES),
                         [](const ::testing::TestParamInfo<EndCase> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// With the clean picture asked for, a picture that was not cleaned fails the conversion with a
// code of its own and no output is made; a clean one converts as before.
TEST_F(Outcome, AskingForACleanPictureRefusesOneThatWasNotCleaned) {
    for (int told : {HW_ERROR_WRITE, HW_ERROR_TOO_LARGE, HW_ERROR_NOT_GIF}) {
        WriteFile(input, RecordWithoutGif().InputText());
        TellResaver(told, told == HW_ERROR_WRITE ? DISK_FULL : 0);
        trace.Clear();
        const KTOutcome outcome = ConvertEx(KT_OPTION_REQUIRE_CLEAN_PICTURE);
        EXPECT_EQ(returned, KT_RESULT_PICTURE_NOT_CLEAN) << told;
        EXPECT_EQ(outcome.stage, KT_STAGE_PICTURE);
        EXPECT_NE(outcome.picture, KT_PICTURE_CLEAN);
        EXPECT_FALSE(FileExists(output)) << told;
        EXPECT_EQ(trace.Lines().back(), "==========================================107");
    }
    TellResaver(HW_ERROR_WRITE, DISK_FULL);
    const std::string reason = ConvertEx(KT_OPTION_REQUIRE_CLEAN_PICTURE).pictureReason;
    EXPECT_EQ(reason.rfind("HandWriteDll could not write it again (", 0), 0u) << reason;
#ifndef _WIN32
    EXPECT_EQ(reason,
              std::string("HandWriteDll could not write it again (") + std::strerror(ENOSPC) + ")");
#endif
    platform::SetGifResaver(nullptr);
#ifndef _WIN32
    SealRecord record;
    record.image = MakeGif(16, 16);
    WriteFile(input, record.InputText());
    EXPECT_EQ(ConvertEx(KT_OPTION_REQUIRE_CLEAN_PICTURE).picture, KT_PICTURE_CLEAN);
    EXPECT_EQ(returned, 0);
    EXPECT_TRUE(FileExists(output));
#endif
}

// The buffer export tells the same, without files.
TEST_F(Outcome, OfTheBufferExport) {
    const std::string text = RecordWithoutGif().InputText();
    char *converted = nullptr;
    std::size_t length = 0;
    KTOutcome outcome{};
    outcome.size = sizeof outcome;
    EXPECT_EQ(KTConvertBufferEx(text.data(), text.size(), &converted, &length, 0, &outcome), 0);
    EXPECT_NE(converted, nullptr);
    KTFreeBuffer(converted);
    EXPECT_EQ(outcome.stage, KT_STAGE_DONE);
    EXPECT_EQ(outcome.picture, KT_PICTURE_NOT_GIF);

    EXPECT_EQ(KTConvertBufferEx("@", 1, &converted, &length, 0, &outcome), 101);
    EXPECT_EQ(outcome.stage, KT_STAGE_UNWRAP);
    TellResaver(HW_ERROR_TOO_LARGE, 0);
    EXPECT_EQ(KTConvertBufferEx(text.data(), text.size(), &converted, &length,
                                KT_OPTION_REQUIRE_CLEAN_PICTURE, &outcome),
              107);
    EXPECT_EQ(converted, nullptr);
    EXPECT_EQ(outcome.picture, KT_PICTURE_DECLINED);

    // The classic buffer export leaves its outcome as the thread's last.
    EXPECT_EQ(KTConvertBuffer(nullptr, 5, &converted, &length), 404);
    ASSERT_EQ(KTLastOutcome(&outcome), 0);
    EXPECT_EQ(outcome.stage, KT_STAGE_ARGUMENTS);
    EXPECT_STREQ(outcome.message, "KTConvertBuffer: input is a null pointer");
}

// Arguments the new functions refuse convert nothing; an outcome too small is not written.
TEST_F(Outcome, RefusedArgumentsAreToldAndConvertNothing) {
    WriteFile(input, RecordWithoutGif().InputText());
    KTOutcome outcome{};
    outcome.size = sizeof outcome;
    EXPECT_EQ(KTConvertFileEx(input.c_str(), output.c_str(), 0x80u, &outcome), 404);
    EXPECT_EQ(outcome.stage, KT_STAGE_ARGUMENTS);
    EXPECT_NE(std::string(outcome.message).find("KT_OPTION_"), std::string::npos);
    EXPECT_EQ(KTConvertFileEx(nullptr, output.c_str(), 0, &outcome), 404);
    EXPECT_STREQ(outcome.message, "KTConvertFileEx: inputPath is a null pointer");
    EXPECT_FALSE(FileExists(output));

    KTOutcome small{};
    small.size = offsetof(KTOutcome, path);
    small.result = -7;
    EXPECT_EQ(KTConvertFileEx(input.c_str(), output.c_str(), 0, &small), 404);
    EXPECT_EQ(small.result, -7) << "a short outcome is left as it was";
    EXPECT_FALSE(FileExists(output));
    EXPECT_NE(KTLastOutcome(&small), 0);
    EXPECT_NE(KTLastOutcome(nullptr), 0);
    ASSERT_EQ(KTLastOutcome(&outcome), 0);
    EXPECT_NE(std::string(outcome.message).find("size"), std::string::npos) << outcome.message;
    // A null outcome is no refusal.
    EXPECT_EQ(KTConvertFileEx(input.c_str(), output.c_str(), 0, nullptr), 0);
}

// Each thread has its own last outcome; one that never converted has none.
TEST_F(Outcome, LastOutcomeIsTheThreadsOwn) {
    EXPECT_EQ(KTConverToBStyleMergeData(work.File("missing").c_str(), output.c_str()), 404);
    KTOutcome seen{};
    seen.size = sizeof seen;
    std::thread other([&] { KTLastOutcome(&seen); });
    other.join();
    EXPECT_EQ(seen.stage, KT_STAGE_NONE);
    EXPECT_EQ(seen.result, 0);
    KTOutcome mine{};
    mine.size = sizeof mine;
    ASSERT_EQ(KTLastOutcome(&mine), 0);
    EXPECT_EQ(mine.result, 404);
    EXPECT_EQ(mine.stage, KT_STAGE_INPUT);
}

// Texts are UTF-8, with bytes that are not shown as \xNN, and a line break cannot pass.
TEST_F(Outcome, TextsAreOneLineOfUtf8) {
#ifndef _WIN32
    const std::string odd = work.File("odd\xB0\n\\name");
    KTOutcome oddOutcome{};
    oddOutcome.size = sizeof oddOutcome;
    EXPECT_EQ(KTConvertFileEx(odd.c_str(), output.c_str(), 0, &oddOutcome), 404);
    EXPECT_NE(std::string(oddOutcome.path).find("odd\\xB0\\x0A\\name"), std::string::npos)
        << oddOutcome.path;
    EXPECT_EQ(std::strchr(oddOutcome.message, '\n'), nullptr);
    EXPECT_NE(std::string(oddOutcome.message).find("odd\\xB0\\x0A\\\\name"), std::string::npos)
        << oddOutcome.message;
#endif
    const std::string deep = work.File(std::string(900, 'd'));
    KTOutcome outcome{};
    outcome.size = sizeof outcome;
    EXPECT_EQ(KTConvertFileEx(deep.c_str(), output.c_str(), 0, &outcome), 404);
    EXPECT_LT(std::strlen(outcome.message), sizeof outcome.message);
    EXPECT_NE(std::string(outcome.path).find("..."), std::string::npos);
}

}  // namespace
}  // namespace vizizovive::testing
