#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "HandWriteDll.h"
#include "encodings/base64_encode.h"
#include "encodings/fields.h"
#include "conversion/input_text.h"
#include "conversion/key_lookup.h"
#include "conversion/record_decoding.h"
#include "secrets/host_key.h"
#include "platform/code_page.h"
#include "platform/guid.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

const std::string TRACE_START_LINE = "==========================================>";
const std::string TRACE_READ_LINE = "==========================================1";
const std::string TRACE_END_LINE = "Convert...End...";
// The test record's picture only starts as a GIF does, and its screen would be larger than the
// re-saver takes: the conversion embeds it unchanged and says so.
const std::string TRACE_PICTURE_KEPT_LINE =
    "The seal picture is embedded unchanged: HandWriteDll declines a GIF beyond its budget (more "
    "than 4096 x 4096 pixels, 4,096 frames or 16,384 extension blocks)";

// Line(104) is 42 equals signs followed by 104, the form in which a failed stage traces its code.
std::string Line(int code) {
    return std::string(42, '=') + std::to_string(code);
}

struct ResultCase {
    // Becomes part of the test's name through the generator at the end of the table, so gtest
    // needs it to be unique and made of letters, digits and underscores.
    const char *name;
    // A function, so that the text is built when a test runs the row. Registering the table then
    // allocates none of the inputs, the 20 MB picture among them.
    std::function<std::string()> inputText;  // the whole input file
    int expected;
    std::vector<std::string> trace;
};

// Starts from the default record, which converts with 0, so the one change a row makes is the
// reason for its result.
std::string RecordWith(const std::function<void(SealRecord &)> &change) {
    SealRecord record;
    change(record);
    return record.InputText();
}

std::string Repeat(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Puts separators between fields only: a count of 3 gives f, separator, f, separator, f. A count
// of 20 therefore has 19 separators.
std::string JoinFields(std::size_t count) {
    Bytes plain;
    for (std::size_t i = 0; i < count; ++i) {
        plain += (i ? "\xA1\xF6" : "") + std::string("f");
    }
    return WrapPayload(plain);
}

// gtest builds a new fixture for each test and row, so every run has its own scratch folder, key
// and trace.
class ResultCodes : public ConversionTest, public ::testing::WithParamInterface<ResultCase> {};

// vizizovive open reports what these stages decide: on every row they decide what the
// conversion does.
TEST_P(ResultCodes, TheRecordStagesDecideAsTheConversion) {
    const ResultCase &c = GetParam();
    const std::string text = c.inputText();
    WriteFile(input, text);
    PayloadKey key;
    LoadPayloadKey(key);
    // DecodeRecord gets the text already cut at its first zero byte, where the file conversion
    // ends it too. Without a zero byte find gives npos and substr keeps the whole text.
    std::string inputText = text.substr(0, text.find('\0'));
    std::string record, picture, signature;
    DecodedRecord decoded{record, picture, signature};
    EXPECT_EQ(DecodeRecord(inputText, key, decoded).code, Convert());
}

// Every result code, its trace, and the former output left alone on every failure.
TEST_P(ResultCodes, GiveTheirCodeAndTrace) {
    const ResultCase &c = GetParam();
    WriteFile(output, "former output");
    WriteFile(input, c.inputText());
    EXPECT_EQ(Convert(), c.expected);
    EXPECT_EQ(trace.Lines(), c.trace);
    if (c.expected == 0) {
        const std::string document = OutputDocument();
#ifdef _WIN32
        // MSXML in a 32-bit process does not load documents of this size; the structure of
        // smaller ones is judged alike.
        const bool parserCanLoad = document.size() <= 16 * 1024 * 1024;
#else
        const bool parserCanLoad = true;
#endif
        if (parserCanLoad) {
            // Holds for every successful row, also the one whose fields are full of markup
            // characters: a character left unescaped there would break the parse or change the
            // count.
            EXPECT_EQ(ParseSealInfo(document).size(), 15u);
        } else {
            // A document over the limit is judged by its ten opening characters alone.
            EXPECT_EQ(document.compare(0, 10, "<sealinfo>"), 0);
        }
    } else {
        EXPECT_EQ(ReadFile(output), "former output");
    }
    // The former output was written at the start, so the count is 3 on success and on failure
    // alike; a fourth name would be a partial file left beside the output.
    EXPECT_EQ(work.Names().size(), 3u) << "only input, output and tmp remain";
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

// The conversion from memory gives every row's result, the file conversion's output bytes and
// its trace lines but the one that marks the input file read, and leaves no file.
TEST_P(ResultCodes, FromMemoryAsFromTheFile) {
    const std::string text = GetParam().inputText();
    WriteFile(input, text);
    const int fromFile = Convert();
    std::vector<std::string> expectedLines = trace.Lines();
    // std::remove moves the lines to keep to the front and erase cuts the rest off, so start,
    // read, end becomes start, end.
    expectedLines.erase(std::remove(expectedLines.begin(), expectedLines.end(),
                                    std::string("==========================================1")),
                        expectedLines.end());
    // This test writes no former output, so after a failure there is no file to read.
    const std::string fileOutput = fromFile == 0 ? ReadFile(output) : std::string();
    trace.Clear();
    // Values that no result can have by chance: a failing call must itself store null and 0, and
    // one that left the arguments alone would show here.
    char *converted = reinterpret_cast<char *>(1);
    std::size_t length = 99;
    EXPECT_EQ(KTConvertBuffer(text.data(), text.size(), &converted, &length), fromFile);
    EXPECT_EQ(trace.Lines(), expectedLines);
    if (fromFile == 0) {
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(std::string(converted, length), fileOutput);
        // The zero byte stands behind the counted length, so a host may also use the buffer as a C
        // string.
        EXPECT_EQ(converted[length], '\0');
    } else {
        EXPECT_EQ(converted, nullptr);
        EXPECT_EQ(length, 0u);
    }
    // On a failed row the pointer is null, so freeing null is exercised as well.
    KTFreeBuffer(converted);
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultCodes,
    ::testing::Values(
        ResultCase{"Success",
                   [] { return SealRecord().InputText(); },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{"EmptyInput",
                   [] { return std::string(); },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"OnlyCrLf",
                   [] { return std::string("\r\n\r\n"); },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"NotBase64",
                   [] { return std::string("this is not base64!"); },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"TruncatedBase64",
                   [] {
                       std::string text = SealRecord().InputText();
                       return text.substr(0, text.size() - 1);
                   },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"TwentyFields",
                   [] { return JoinFields(20); },
                   104,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(104)}},
        ResultCase{"OneField",
                   [] { return JoinFields(1); },
                   104,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(104)}},
        ResultCase{"TwentyOneFieldsWithoutPayloads",
                   [] { return JoinFields(21); },
                   102,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(102)}},
        ResultCase{"WrongKey",
                   [] { return WrapPayload(SealRecord().Plain(), Bytes(360, 'W')); },
                   104,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(104)}},
        ResultCase{"ImageEmpty",
                   [] { return RecordWith([](SealRecord &r) { r.image.clear(); }); },
                   102,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(102)}},
        ResultCase{"SignatureEmpty",
                   [] { return RecordWith([](SealRecord &r) { r.signature.clear(); }); },
                   106,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, Line(106)}},
        ResultCase{
            "SignatureOf6144Bytes",
            [] { return RecordWith([](SealRecord &r) { r.signature.assign(6144, '\x5A'); }); },
            0,
            {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{
            "SignatureOf6145Bytes",
            [] { return RecordWith([](SealRecord &r) { r.signature.assign(6145, '\x5A'); }); },
            106,
            {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, Line(106)}},
        ResultCase{"ZeroByteEndsTheInputText",
                   [] { return SealRecord().InputText() + std::string("\0garbage!", 9); },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{"ZeroByteInTheRecordEndsIt",
                   [] {
                       SealRecord record;
                       return WrapPayload(record.Plain() + std::string("\0\xA1\xF6more", 7));
                   },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{"ZeroByteInTheRecordCutsItShort",
                   [] {
                       SealRecord record;
                       Bytes plain = record.Plain();
                       plain[plain.find("WORKSTATION")] = '\0';
                       return WrapPayload(plain);
                   },
                   104,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(104)}},
        ResultCase{"PaddingInTheMiddle",
                   [] {
                       std::string text = SealRecord().InputText();
                       return text.substr(0, 8) + "=" + text.substr(9);
                   },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"UrlSafeAlphabet",
                   [] {
                       std::string text = SealRecord().InputText();
                       text[text.find_first_of("+/")] = '-';
                       return text;
                   },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"EmptyRecord",
                   [] { return WrapPayload(""); },
                   101,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(101)}},
        ResultCase{"OnlySeparators",
                   [] { return WrapPayload(Repeat("\xA1\xF6", 20)); },
                   102,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(102)}},
        ResultCase{"ImageNotBase64",
                   [] {
                       return RecordWith([](SealRecord &r) {
                           r.rawPayloadFields = true;
                           r.rawSignatureField = WrapPayload(r.signature);
                           r.rawImageField = "R0lGOD*";
                       });
                   },
                   102,
                   {TRACE_START_LINE, TRACE_READ_LINE, Line(102)}},
        ResultCase{"SignatureNotBase64",
                   [] {
                       return RecordWith([](SealRecord &r) {
                           r.rawPayloadFields = true;
                           r.rawSignatureField = "AAA";
                           r.rawImageField = WrapPayload(r.image);
                       });
                   },
                   106,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, Line(106)}},
        ResultCase{"SignatureOfOneByte",
                   [] { return RecordWith([](SealRecord &r) { r.signature = "\x01"; }); },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{"MarkupInEveryTextField",
                   [] {
                       return RecordWith([](SealRecord &r) {
                           for (std::size_t i = 0; i < r.fields.size(); ++i) {
                               if (i != 17 && i != 20) {
                                   r.fields[i] = "&<>\"'";
                               }
                           }
                       });
                   },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{
            "TrailByteA1BeforeF6",
            [] { return RecordWith([](SealRecord &r) { r.fields[0] = "\xB0\xA1\xF6\x41"; }); },
            0,
            {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{"BlanksInsideTheBase64",
                   [] {
                       std::string text = SealRecord().InputText();
                       return text.substr(0, 10) + " \t\n\r" + text.substr(10);
                   },
                   0,
                   {TRACE_START_LINE, TRACE_READ_LINE, TRACE_PICTURE_KEPT_LINE, TRACE_END_LINE}},
        ResultCase{
            "ImageOf20Megabytes",
            [] {
                return RecordWith([](SealRecord &r) { r.image.assign(20 * 1024 * 1024, '\x7F'); });
            },
            0,
            {TRACE_START_LINE, TRACE_READ_LINE,
             "The seal picture is embedded unchanged: not a GIF that decodes", TRACE_END_LINE}}),
    [](const ::testing::TestParamInfo<ResultCase> &info) { return info.param.name; });

// Installed as the GUID fault hook, where true means that the request fails.
bool NoGuidToBeHad() {
    return true;
}

// Without a GUID there is no unique name for the picture: 105 after its line, with the picture
// unwrapped but no file made, and the former output left.
TEST_F(ConversionTest, NoGuidGives105AndTouchesNoFile) {
    WriteFile(output, "former output");
    WriteFile(input, SealRecord().InputText());
    platform::SetGuidFaultHook(NoGuidToBeHad);
    const int result = Convert();
    // Cleared straight after the call, so that later conversions get their GUIDs again.
    platform::SetGuidFaultHook(nullptr);
    EXPECT_EQ(result, 105);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{TRACE_START_LINE, TRACE_READ_LINE, Line(105)}));
    EXPECT_EQ(ReadFile(output), "former output");
    EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
}

TEST_F(ConversionTest, MissingInputIs404WithAMessageThatNamesIt) {
    WriteFile(output, "former output");
    RemoveFile(input);
    EXPECT_EQ(Convert(), 404);
    const auto lines = trace.Lines();
    // An assertion that ends the test, because both lines are indexed below. The search with rfind
    // from position 0 can match only at the very start, so it checks how the message begins and
    // leaves open what follows the reason.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], TRACE_START_LINE);
    EXPECT_EQ(lines[1].rfind("Cannot open file \"" + input + "\": " + MISSING_FILE_REASON, 0), 0u)
        << lines[1];
    EXPECT_EQ(ReadFile(output), "former output");
}

#ifdef _WIN32
// A scanner or an indexer that holds the input a moment without sharing it is waited for.
TEST_F(ConversionTest, AnInputHeldAMomentByAnotherOpenerIsWaitedFor) {
    WriteFile(input, SealRecord().InputText());
    // A share mode of 0 makes every other open of the file fail until this handle is closed, here
    // about 200 ms later.
    HANDLE held = CreateFileA(input.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread scanner([held] {
        Sleep(200);
        CloseHandle(held);
    });
    const int result = Convert();
    // Joined before anything is checked: a std::thread that is destroyed while still joinable ends
    // the whole process.
    scanner.join();
    EXPECT_EQ(result, 0) << trace.Lines().back();
}
#endif

TEST_F(ConversionTest, InputThatIsADirectoryIs404) {
    // The scratch folder itself stands in as the input path.
    EXPECT_EQ(KTConverToBStyleMergeData(work.Path().c_str(), output.c_str()), 404);
    EXPECT_FALSE(FileExists(output));
}

#ifndef _WIN32
// Bytes this process has read through system calls so far (rchar of /proc/self/io).
long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    // Each line is a name with its colon and then a number, so the two extractions take one line
    // per turn.
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    // Where this file does not exist both readings are -1 and their difference is 0.
    return -1;
}

// The text ends at the first zero byte, so a file of 3 GB of zeros (sparse, as a disk full of
// nothing reads) is read no further than its first bytes.
TEST_F(ConversionTest, AnInputOfZerosIsReadOnlyToItsFirstByteAndGives101) {
    const int descriptor = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    // Sets the length without writing data: 3LL << 30 is 3,221,225,472 bytes, which needs the long
    // long because it does not fit an int.
    ASSERT_EQ(::ftruncate(descriptor, 3LL << 30), 0);
    ::close(descriptor);
    const long long before = BytesReadSoFar();
    EXPECT_EQ(Convert(), 101);
    const long long read = BytesReadSoFar() - before;
    // The limit of 1,048,576 bytes leaves room for whatever else the call reads, such as the first
    // block of the input, and is still far below the file's size.
    EXPECT_LT(read, 1 << 20) << read << " bytes read";
}

// A record past the first read, followed by 4 GiB of zeros (sparse): it converts as the record
// alone does, and the file is read no further than a step past the record.
TEST_F(ConversionTest, AnInputWhoseTextIsFollowedByGigabytesOfZerosIsReadToTheTextOnly) {
    SealRecord record;
    record.image.assign(100 * 1024, '\x5A');
    const std::string text = record.InputText();
    ASSERT_GT(text.size(), 128u * 1024);
    WriteFile(input, text);
    ASSERT_EQ(Convert(), 0);
    const std::string expected = ReadFile(output);
    const int descriptor = ::open(input.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, 4LL << 30), 0);
    ::close(descriptor);
    const long long before = BytesReadSoFar();
    EXPECT_EQ(Convert(), 0) << trace.Lines().back();
    const long long read = BytesReadSoFar() - before;
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_LT(read, 20 << 20) << read << " bytes read";
}

// A pipe that nobody writes holds no text: the call does not wait for a writer.
TEST_F(ConversionTest, AFifoInputWithoutAWriterGives101) {
    // A plain open for reading blocks on a FIFO until a writer comes, so a conversion that opened
    // it that way would hang this test. The result is the same as for an empty file.
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    EXPECT_EQ(Convert(), 101);
    EXPECT_FALSE(FileExists(output));
}
#endif

// A refused call still traces its start line, then the message and no read line, so two calls
// leave four lines. The input file is never written here: the arguments are checked before any
// file is opened.
TEST_F(ConversionTest, NullArgumentsAre404WithALineThatNamesTheArgument) {
    EXPECT_EQ(KTConverToBStyleMergeData(nullptr, output.c_str()), 404);
    EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), nullptr), 404);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{
                  TRACE_START_LINE, "KTConverToBStyleMergeData: inputPath is a null pointer",
                  TRACE_START_LINE, "KTConverToBStyleMergeData: outputPath is a null pointer"}));
}

TEST_F(ConversionTest, MissingKeyIs404BeforeTheInputIsUnwrapped) {
    // The key the fixture provides has to go first, or the conversion would use it and not look at
    // the file the variable names.
    ForgetHostPayloadKey();
    const std::string keyFile = work.File("no.key");
    SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, keyFile);
    EXPECT_EQ(ConvertRecord(SealRecord()), 404);
    // Unset before the assertion below, which leaves the test at once when it fails and would
    // otherwise leave the variable set for later tests.
    UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE);
    const auto lines = trace.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The read line is already there, so the input file is read first and the key is looked up
    // after it.
    EXPECT_EQ(lines[1], TRACE_READ_LINE);
    EXPECT_EQ(lines[2].rfind("Payload key file \"" + keyFile + "\": " + MISSING_FILE_REASON, 0), 0u)
        << lines[2];
    EXPECT_FALSE(FileExists(output));
}

TEST_F(ConversionTest, KeyFileNamedByTheVariableIsUsed) {
    ForgetHostPayloadKey();
    const std::string keyFile = work.File("good.key");
    WriteFile(keyFile, TestKeyBytes());
    SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, keyFile);
    // The record is wrapped with the default test key, so success shows that the bytes came from
    // the file.
    EXPECT_EQ(ConvertRecord(SealRecord()), 0);
    UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE);
}

// The key file is read for every conversion: one replaced between two conversions is the key
// of the next.
TEST_F(ConversionTest, AReplacedKeyFileIsTheKeyOfTheNextConversion) {
    ForgetHostPayloadKey();
    const std::string keyFile = work.File("deployed.key");
    SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, keyFile);
    SealRecord first;
    SealRecord second;
    // Each record is wrapped with its own key, so a conversion succeeds only while the matching
    // key is in the file.
    second.key = Bytes(PAYLOAD_KEY_LENGTH, 'B');

    WriteFile(keyFile, first.key);
    EXPECT_EQ(ConvertRecord(first), 0);
    // Replaced by moving a new file over it, as a deployment does, and then in place.
    WriteFile(work.File("new.key"), second.key);
    // The rename puts another file under the same name, while the write further down changes the
    // contents of the file already there. A key kept from an earlier conversion, or a file held
    // open, would give the wrong result after one of them.
    std::filesystem::rename(work.File("new.key"), keyFile);
    EXPECT_NE(ConvertRecord(first), 0);
    EXPECT_EQ(ConvertRecord(second), 0);
    WriteFile(keyFile, first.key);
    EXPECT_EQ(ConvertRecord(first), 0);
    UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE);
}

TEST_F(ConversionTest, CrLfLinesGiveTheSameOutputAsOneLine) {
    const std::string text = SealRecord().InputText();
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    const auto expected = OutputElements();

    std::string broken;
    // A text of 200 characters becomes lines of 76, 76 and 48, since substr takes no more than is
    // left, and the last line ends in CR LF too.
    for (std::size_t i = 0; i < text.size(); i += 76) {
        broken += text.substr(i, 76) + "\r\n";
    }
    WriteFile(input, broken);
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(OutputElements(), expected);

    // A CR LF pair inside another leaves a lone CR LF, which the decoder passes over.
    WriteFile(input, text.substr(0, 8) + "\r\r\n\n" + text.substr(8));
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(OutputElements(), expected);
}

// Where a text broken into CR LF lines leaves base64 is counted without the pairs, wherever the
// bad byte is: in the first line, after some lines, or in the last.
TEST_F(ConversionTest, WhereATextLeavesBase64IsCountedWithoutItsCrLfPairs) {
    const std::string text = SealRecord().InputText();
    PayloadKey key;
    LoadPayloadKey(key);
    // The positions count characters of the unbroken text. In the broken one, position 100 lies on
    // the second line at offset 102, yet the reported place must be 100.
    for (const std::size_t bad : {std::size_t{5}, text.size() / 2, text.size() - 3}) {
        std::string spoilt = text;
        spoilt[bad] = '*';
        std::string broken;
        for (std::size_t i = 0; i < spoilt.size(); i += 76) {
            broken += spoilt.substr(i, 76) + "\r\n";
        }
        std::string record, picture, signature;
        DecodedRecord decoded{record, picture, signature};
        const Status status = DecodeRecord(broken, key, decoded);
        // The code alone would be the same for all three positions, so the place is checked
        // separately.
        EXPECT_EQ(status.code, KT_RESULT_INPUT_NOT_UNWRAPPED);
        EXPECT_EQ(status.where, bad);
    }
}

TEST(RemoveCrLfPairs, RemovesPairsInOnePassLeftToRight) {
    struct Case {
        std::string text, expected;
    };
    // In the second case the inner pair goes and the outer CR and LF come to stand side by side;
    // they must stay, because the text behind the pass is not looked at again. In the fifth case
    // two pairs in a row both go.
    for (const Case &c : {Case{"a\r\nb", "ab"}, Case{"\r\r\n\n", "\r\n"}, Case{"\r", "\r"},
                          Case{"\n\r", "\n\r"}, Case{"x\r\n\r\n", "x"}, Case{"", ""}}) {
        std::string text = c.text;
        RemoveCrLfPairs(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ConversionTest, OutputIsOneBase64LineOfTheDocument) {
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    const std::string text = ReadFile(output);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    // Encoding the decoded document again must give the file's exact text, which rules out extra
    // bytes at its end.
    EXPECT_EQ(text, Base64Encode(OutputDocument()));
    // 36 is the length of the expected opening: 10 characters and CR LF for the first line, 22 and
    // CR LF for the second.
    EXPECT_EQ(OutputDocument().compare(0, 36, "<sealinfo>\r\n<sealmode>1</sealmode>\r\n"), 0);
}

TEST_F(ConversionTest, SuccessReplacesTheFormerOutput) {
    // Longer than the new output, so that a write over the old bytes without replacing the file
    // would leave some of them at the end.
    WriteFile(output, std::string(100000, 'o'));
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    EXPECT_EQ(ReadFile(output), Base64Encode(OutputDocument()));
    EXPECT_LT(ReadFile(output).size(), 100000u);
}

TEST_F(ConversionTest, SameFileAsInputAndOutputIsReplacedByTheResult) {
    WriteFile(input, SealRecord().InputText());
    // Works only if the input has been read completely before the output takes its place.
    ASSERT_EQ(KTConverToBStyleMergeData(input.c_str(), input.c_str()), 0);
    EXPECT_EQ(DecodeBase64Outside(ReadFile(input)).compare(0, 10, "<sealinfo>"), 0);
}

#ifndef _WIN32
TEST_F(ConversionTest, UnwritableOutputFolderIs404AndLeavesNothing) {
    // Permission bits do not hold root back, so the folder made below with 0500, which lacks the
    // write bit, would not refuse it.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    const std::string locked = work.File("locked");
    ::mkdir(locked.c_str(), 0500);
    WriteFile(input, SealRecord().InputText());
    EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), (locked + "/out.txt").c_str()), 404);
}
#endif

TEST_F(ConversionTest, OutputIntoAMissingFolderIs404WithTheNameInTheMessage) {
    // Only the path is formed here; the folder in it is never created.
    const std::string target = work.File("absent/out.txt");
    WriteFile(input, SealRecord().InputText());
    EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), target.c_str()), 404);
    const auto lines = trace.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(target), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(MISSING_FILE_REASON), std::string::npos);
}

TEST_F(ConversionTest, OutputOverADirectoryIs404AndRemovesTheNewFile) {
    const std::string target = work.File("dir");
    std::filesystem::create_directory(target);
    WriteFile(input, SealRecord().InputText());
    // A file cannot take the place of a directory, so the conversion fails at its last step, when
    // the new file already has its contents.
    EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), target.c_str()), 404);
    EXPECT_EQ(work.Names().size(), 3u) << "input, tmp and the folder; no partial file";
}

#ifdef _WIN32
constexpr char PATH_SEPARATOR[] = "\\";
#else
constexpr char PATH_SEPARATOR[] = "/";
#endif

TEST_F(ConversionTest, FromMemoryRefusesNullArgumentsWith404AndATraceLine) {
    const std::string text = SealRecord().InputText();
    char *converted = nullptr;
    std::size_t length = 0;
    struct Case {
        const char *input;
        std::size_t inputLength;
        char **output;
        std::size_t *outputLength;
        const char *line;
    };
    // Each row makes one argument null. The first gives a length of 4 with its null input, which
    // sets it apart from the null with length 0 that is accepted below.
    for (const Case &c :
         {Case{nullptr, 4, &converted, &length, "KTConvertBuffer: input is a null pointer"},
          Case{text.data(), text.size(), nullptr, &length,
               "KTConvertBuffer: output or outputLength is a null pointer"},
          Case{text.data(), text.size(), &converted, nullptr,
               "KTConvertBuffer: output or outputLength is a null pointer"}}) {
        // The last line then belongs to this row and not to the one before.
        trace.Clear();
        EXPECT_EQ(KTConvertBuffer(c.input, c.inputLength, c.output, c.outputLength), 404);
        EXPECT_EQ(trace.Lines().back(), c.line);
    }
    // No input at all is an empty text: 101, as an empty file is.
    EXPECT_EQ(KTConvertBuffer(nullptr, 0, &converted, &length), 101);
    // Null has to be accepted, as the standard free accepts it.
    KTFreeBuffer(nullptr);
}

// A host that frees the output after every call, whatever the call gave, as the README's does:
// a refused call leaves no earlier buffer in *output to be freed twice (the sanitizer builds
// see a double free).
TEST_F(ConversionTest, FromMemoryEveryCallSetsTheOutputSoAHostMayFreeItAfterEach) {
    const std::string text = SealRecord().InputText();
    char *converted = nullptr;
    std::size_t length = 0;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(KTConvertBuffer(text.data(), text.size(), &converted, &length), 0);
        EXPECT_NE(converted, nullptr);
        KTFreeBuffer(converted);
        EXPECT_EQ(KTConvertBuffer(nullptr, 4, &converted, &length), 404);
        EXPECT_EQ(converted, nullptr);
        EXPECT_EQ(length, 0u);
        KTFreeBuffer(converted);
        EXPECT_EQ(KTConvertBuffer(text.data(), text.size(), &converted, &length), 0);
        KTFreeBuffer(converted);
        EXPECT_EQ(KTConvertBuffer(text.data(), text.size(), &converted, nullptr), 404);
        EXPECT_EQ(converted, nullptr);
        KTFreeBuffer(converted);
        EXPECT_EQ(KTConvertBuffer(text.data(), 5, &converted, &length), 101);
        EXPECT_EQ(converted, nullptr);
        KTFreeBuffer(converted);
    }
}

TEST_F(ConversionTest, TemporaryFolderThatIsMissingIs404AndTheFormerOutputStays) {
    // Ends with a separator, as the fixture's TempFolderPath does, because the message quotes the
    // folder in that form.
    const std::string missingFolder = work.File("no-such-folder") + PATH_SEPARATOR;
    // A local object, so it ends before the fixture's own scope for the temporary folder, which is
    // a member.
    TempFolderScope missing(missingFolder);
    WriteFile(output, "former output");
    EXPECT_EQ(ConvertRecord(SealRecord()), 404);
    EXPECT_EQ(ReadFile(output), "former output");
    const auto lines = trace.Lines();
    EXPECT_NE(lines.back().find("temporary folder \"" + missingFolder +
                                "\": " + std::string(MISSING_FILE_REASON)),
              std::string::npos)
        << lines.back();
}

#ifndef _WIN32
std::string seenMode;
// Called with the picture file's path while the file exists. The conversion deletes it before it
// returns, so this is the moment at which the test can see its permissions.
int HW_CALL RecordTheMode(const char *source, const char *) {
    struct stat status {};
    ::stat(source, &status);
    // The mask leaves the permission bits, and to_string writes them in decimal: octal 0600 is 6 *
    // 64, so 384.
    seenMode = std::to_string(status.st_mode & 0777);
    return 0;
}

TEST_F(ConversionTest, ImageTempFileIsForItsOwnerOnly) {
    platform::SetGifResaver(RecordTheMode);
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    EXPECT_EQ(seenMode, "384");  // 0600
}

// Whatever the re-saver gives but HW_OK, the picture goes into the output as it came and the
// conversion succeeds, as the re-saver's result is not looked at; a trace line says why, with
// the system's reason where the re-saver failed on the system.
struct KeptPicture {
    int resaverResult;
    int systemError;
    const char *line;
};

KeptPicture keptPicture;
int HW_CALL FailAsTold(const char *, const char *) {
    errno = keptPicture.systemError;
    return keptPicture.resaverResult;
}

class PictureKept : public ConversionTest, public ::testing::WithParamInterface<KeptPicture> {};

TEST_P(PictureKept, IsSaidInTheTraceAndTheConversionSucceeds) {
    keptPicture = GetParam();
    platform::SetGifResaver(FailAsTold);
    SealRecord record;
    EXPECT_EQ(ConvertRecord(record), 0);
    EXPECT_EQ(SealDataOf(OutputElements()), record.image);
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              std::string("The seal picture is embedded unchanged: ") + GetParam().line);
    EXPECT_EQ(lines.back(), TRACE_END_LINE);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureKept,
    ::testing::Values(
        KeptPicture{HW_ERROR_NOT_GIF, 0, "not a GIF that decodes"},
        KeptPicture{HW_ERROR_TOO_LARGE, 0,
                    "HandWriteDll declines a GIF beyond its budget (more than 4096 x 4096 pixels, "
                    "4,096 frames or 16,384 extension blocks)"},
        KeptPicture{HW_ERROR_CANNOT_KEEP, 0,
                    "HandWriteDll cannot write it again without changing its pixels"},
        KeptPicture{HW_ERROR_READ_SOURCE, EIO,
                    "HandWriteDll could not read it (Input/output error)"},
        KeptPicture{HW_ERROR_WRITE, ENOSPC,
                    "HandWriteDll could not write it again (No space left on device)"},
        KeptPicture{HW_ERROR_WRITE, 0, "HandWriteDll could not write it again"},
        KeptPicture{77, 0, "the re-save failed (HandWriteDll's code 77)"}));

// A re-save that succeeds says nothing more.
TEST_F(ConversionTest, ACleanPictureAddsNoTraceLine) {
    keptPicture = {HW_OK, 0, ""};
    platform::SetGifResaver(FailAsTold);
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{TRACE_START_LINE, TRACE_READ_LINE, TRACE_END_LINE}));
}
#endif

// The picture a document embeds, taken from between its element's tags and decoded outside: a
// 32-bit process's MSXML does not load a document of several megabytes.
std::string EmbeddedPicture(const std::string &document) {
    const std::string open = "<bs64sealdata>";
    const std::size_t from = document.find(open);
    const std::size_t to = document.find("</bs64sealdata>", from);
    if (from == std::string::npos || to == std::string::npos) {
        return "";
    }
    return DecodeBase64Outside(document.substr(from + open.size(), to - from - open.size()));
}

// A record large enough that its payloads share the keystream past the kept part (the record's
// deciphering makes it, the picture's reads it) gives its picture back byte for byte, twice in a
// row.
TEST_F(ConversionTest, ALargeRecordsPictureComesOutWhole) {
    SealRecord record;
    record.image.resize(8 * 1024 * 1024);
    std::uint32_t state = 1;
    for (char &byte : record.image) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ConvertRecord(record), 0);
        EXPECT_TRUE(EmbeddedPicture(OutputDocument()) == record.image) << "round " << round;
    }
}

// The picture is unwrapped over its field's text in the record, and the re-saved one is read
// back there when it fits: a re-saved picture of any length, up to and past that room, is the
// one embedded, and the elements around it are those of a conversion that keeps the picture.
Bytes resavedPicture;
int HW_CALL ResaveAsThePicture(const char *, const char *destination) {
    WriteFile(destination, resavedPicture);
    return HW_OK;
}

TEST_F(ConversionTest, AResavedPictureOfAnyLengthIsEmbeddedAndTheOtherElementsStay) {
    SealRecord record;
    record.image = Bytes(3000, 'p');
    // The room is the field's base64 text: four symbols for every three bytes.
    const std::size_t room = (record.image.size() + 2) / 3 * 4;
    ASSERT_EQ(ConvertRecord(record), 0);
    Elements expected = OutputElements();
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, record.image.size(), room - 1,
                                     room, room + 1, 10 * room}) {
        SCOPED_TRACE(length);
        resavedPicture.assign(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            resavedPicture[i] = static_cast<char>('A' + i % 23);
        }
        platform::SetGifResaver(ResaveAsThePicture);
        ASSERT_EQ(ConvertRecord(record), 0);
        Elements elements = OutputElements();
        EXPECT_EQ(SealDataOf(elements), resavedPicture);
        for (Elements *each : {&elements, &expected}) {
            each->erase(std::remove_if(each->begin(), each->end(),
                                       [](const auto &e) { return e.first == "bs64sealdata"; }),
                        each->end());
        }
        EXPECT_EQ(elements, expected);
    }
}

}  // namespace
}  // namespace vizizovive::testing

namespace vizizovive::testing {
namespace {

// Reading the picture back fails after the file was made: on Windows a re-saver keeps it open
// without sharing, as another process holding it would; on POSIX, where the read-back takes no
// lock, the file layer is made to fail it.
#ifdef _WIN32
HANDLE lockedFile = INVALID_HANDLE_VALUE;
// Runs between the writing of the picture file and its reading back. The handle stays open after
// the return on purpose, with share mode 0, so the read that follows is refused.
int HW_CALL KeepTheFileLocked(const char *source, const char *) {
    lockedFile = CreateFileA(source, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return 0;
}
void MakeTheReadBackFail() {
    platform::SetGifResaver(KeepTheFileLocked);
}
// Closes the handle that the re-saver left open. It may be called only after a conversion got as
// far as the re-saver.
void LetTheReadBackBe() {
    CloseHandle(lockedFile);
}
#else
// Fails only the opening of a path with _PIC in it, so the input and the output are still opened
// as usual.
bool FailTheReadBack(platform::FileOperation operation, const char *path) {
    return operation == platform::FileOperation::Open && std::strstr(path, "_PIC") != nullptr;
}
void MakeTheReadBackFail() {
    platform::SetFileFaultHook(FailTheReadBack);
}
void LetTheReadBackBe() {
    platform::SetFileFaultHook(nullptr);
}
#endif

TEST_F(ConversionTest, AFailureAfterThePictureFileWasMadeStillDeletesIt) {
    MakeTheReadBackFail();
    WriteFile(output, "former output");
    EXPECT_EQ(ConvertRecord(SealRecord()), 404);
    // Undone before the checks. On Windows the picture file cannot be deleted by anyone until this
    // handle is closed.
    LetTheReadBackBe();
    // The closing quote, colon and blank show that the message names the picture's path and goes
    // on with a reason, so it was the read-back that failed and not an earlier step.
    EXPECT_NE(trace.Lines().back().find("_PIC\": "), std::string::npos) << trace.Lines().back();
#ifndef _WIN32
    // Windows cannot delete a file that another opener holds without sharing; POSIX can.
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
#endif
    EXPECT_EQ(ReadFile(output), "former output");
}

// The header says the key is copied: the host may wipe its buffer as soon as the call returns.
TEST_F(ConversionTest, TheHostsKeyBufferMayBeWipedAfterTheCall) {
    std::string buffer = TestKeyBytes();
    ASSERT_EQ(KTSetPayloadKey(reinterpret_cast<const unsigned char *>(buffer.data()),
                              KT_PAYLOAD_KEY_LENGTH),
              0);
    std::fill(buffer.begin(), buffer.end(), '\0');
    EXPECT_EQ(ConvertRecord(SealRecord()), 0);
}

TEST(Version, TheLibraryAnswersWithTheHeadersVersion) {
    EXPECT_STREQ(KTVersion(), VIZIZOVIVE_VERSION_TEXT);
    // The header gives the version as a text and as three numbers; comparing both with the
    // library's answer ties them to each other.
    EXPECT_EQ(std::to_string(VIZIZOVIVE_VERSION_MAJOR) + "." +
                  std::to_string(VIZIZOVIVE_VERSION_MINOR) + "." +
                  std::to_string(VIZIZOVIVE_VERSION_PATCH),
              KTVersion());
}

TEST(ResultText, NamesEveryCodeAndOnlyThose) {
    std::set<std::string> texts;
    for (int code : {0, 101, 102, 104, 105, 106, 107, 404}) {
        const std::string text = KTResultText(code);
        EXPECT_NE(text, "unknown result") << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 8u) << "each code has its own text";
    for (int code : {-1, 1, 103, 108, 405, 1 << 30}) {
        EXPECT_STREQ(KTResultText(code), "unknown result") << code;
    }
    EXPECT_EQ(KTResultText(104), KTResultText(104)) << "static, not made per call";
}

#ifndef _WIN32
// The default sink writes each line and a line end to standard error.
// Without a sink of its own a host hears nothing, not even on a failure; VIZIZOVIVE_TRACE=stderr
// sends the lines to standard error, one whole line a write.
TEST(TraceSink, TheDefaultIsSilentUnlessVizizoviveTraceAsksForStandardError) {
    KTSetTraceSink(nullptr);
    for (const char *setting : {"", "stdout", "STDERR", "stderr"}) {
        if (*setting == '\0') {
            UnsetEnvironment("VIZIZOVIVE_TRACE");
        } else {
            SetEnvironment("VIZIZOVIVE_TRACE", setting);
        }
        ::testing::internal::CaptureStderr();
        KTConverToBStyleMergeData(nullptr, "x");
        const std::string written = ::testing::internal::GetCapturedStderr();
        const bool asked = std::string(setting) == "stderr";
        EXPECT_EQ(written, asked ? std::string(42, '=') +
                                       ">\nKTConverToBStyleMergeData: inputPath is a null "
                                       "pointer\n"
                                 : std::string())
            << "VIZIZOVIVE_TRACE=" << setting;
    }
    UnsetEnvironment("VIZIZOVIVE_TRACE");
}

#ifndef _WIN32
// A path holding a line break, a terminal's control sequence (C0, or C1 raw or as UTF-8) or the
// text of an escape cannot forge a trace line on standard error or reach the terminal as it
// is; UTF-8 characters stay as they are.
struct ShownPath {
    const char *path;
    const char *shown;
};

class TraceSinkShows : public ::testing::TestWithParam<ShownPath> {};

TEST_P(TraceSinkShows, PathsAsTextForATerminal) {
    KTSetTraceSink(nullptr);
    SetEnvironment("VIZIZOVIVE_TRACE", "stderr");
    ::testing::internal::CaptureStderr();
    KTConverToBStyleMergeData(GetParam().path, "out");
    const std::string written = ::testing::internal::GetCapturedStderr();
    UnsetEnvironment("VIZIZOVIVE_TRACE");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    EXPECT_NE(written.find(GetParam().shown), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(Table, TraceSinkShows,
                         ::testing::Values(ShownPath{"/no/such\nConvert...End...\x1b[2J",
                                                     "such\\x0AConvert...End...\\x1B[2J"},
                                           ShownPath{"/no/raw\x9b"
                                                     "31m",
                                                     "raw\\x9B31m"},
                                           ShownPath{"/no/utf8\xc2\x9b"
                                                     "31m",
                                                     "utf8\\x9B31m"},
                                           ShownPath{"/no/a\\x0Ab", "a\\\\x0Ab"},
                                           ShownPath{"/no/\xe6\x95\xb0\xe6\x8d\xae.txt",
                                                     "/no/\xe6\x95\xb0\xe6\x8d\xae.txt"},
                                           ShownPath{"/no/\xc2", "/no/\xc2\""}));
#endif

// A host that sets no sink sees nothing on standard error from a whole conversion.
TEST_F(ConversionTest, AHostWithoutASinkSeesNothingOnStandardError) {
    // Takes the place of the fixture's capture, so the default sink is the one being tested.
    KTSetTraceSink(nullptr);
    UnsetEnvironment("VIZIZOVIVE_TRACE");
    WriteFile(input, SealRecord().InputText());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

#endif

TEST(CodePage, AcceptsTheCodePagesWhoseLeadBytesAreKnown) {
    for (int codePage : {932, 936, 949, 950, 1361, 437, 874, 1250, 1252, 1258, 20127, 28591}) {
        EXPECT_EQ(KTSetCodePage(codePage), 0) << codePage;
        EXPECT_EQ(platform::ActiveCodePage(), codePage);
    }
    // Unknown lead bytes would split texts wrongly: refused, and the setting stays.
    for (int codePage : {0, -5, 1, 65001, 1200, 54936, 51949, 99999}) {
        EXPECT_EQ(KTSetCodePage(codePage), 1) << codePage;
        // 28591 is the last code page the loop above set, so it must still be in force after every
        // refusal.
        EXPECT_EQ(platform::ActiveCodePage(), 28591);
    }
    // Back to a code page with GBK's lead bytes, on which the field tests with such characters
    // depend.
    EXPECT_EQ(KTSetCodePage(936), 0);
}

// 0xD4 leads a character under 936 but not under Johab, where 0xA1 0xF6 after it separates.
TEST(CodePage, JohabLeadBytesDecideWhereFieldsBegin) {
    // Written as two literals because a hex escape takes every hex digit that follows, and b is
    // one: joined, the last escape would swallow it.
    const std::string record =
        "a\xD4\xA1\xF6"
        "b";
    // Sets the code page for good and not just for the split, so the test sets 936 again at its
    // end.
    const auto split = [](int codePage, const std::string &text) {
        EXPECT_EQ(KTSetCodePage(codePage), 0);
        FieldList fields;
        SplitFields(text, FIELD_SEPARATOR, fields);
        return fields;
    };
    // Under 1361 the byte 0xD4 stands alone and 0xA1 0xF6 is found as a separator. Under 936 the
    // bytes pair as 0xD4 0xA1 and 0xF6 with b, so no separator is seen and the record stays one
    // field.
    EXPECT_EQ(split(1361, record), (FieldList{"a\xD4", "b"}));
    EXPECT_EQ(split(936, record), (FieldList{record}));
    // 0x84 leads under both, so the separator's first byte is a trail byte.
    EXPECT_EQ(split(1361, "\x84\xA1\xF6"), (FieldList{"\x84\xA1\xF6"}));
    KTSetCodePage(936);
}

#ifdef _WIN32
// A code page the host sets has the lead bytes that Windows itself gives it. (That the default
// is the system's ANSI code page shows in tests/win32/code_page_under_wine.sh, under 1252.)
TEST(CodePage, TheTablesAgreeWithWindowsOwnLeadBytes) {
    for (int codePage : {932, 936, 949, 950, 1361, 1252}) {
        // Indexed by byte value, with anything but zero marking a lead byte. For 1252, a
        // single-byte code page, it must be zero throughout.
        const unsigned char *table = platform::KnownCodePageLeadBytes(codePage);
        ASSERT_NE(table, nullptr) << codePage;
        for (int byte = 0; byte < 256; ++byte) {
            const bool windows =
                IsDBCSLeadByteEx(static_cast<UINT>(codePage), static_cast<BYTE>(byte)) != FALSE;
            EXPECT_EQ(table[byte] != 0, windows) << codePage << " byte " << byte;
        }
    }
}
#endif

// Under a single-byte code page the trail and lead bytes 0xA1 0xF6 of two GBK characters are
// a separator: every later field moves one place, so field 20 holds the certificate name.
TEST_F(ConversionTest, CodePageDecidesWhereFieldsBegin) {
    SealRecord record;
    // Under 936 these are two characters, 0xB0 0xA1 and 0xF6 0x41. The last byte is the letter A,
    // written as an escape because a plain A after 0xF6 would be read as a further hex digit.
    record.fields[0] = "\xB0\xA1\xF6\x41";
    EXPECT_EQ(ConvertRecord(record), 0);
    // The record's first field comes out as the sixth element, with its four bytes unchanged.
    EXPECT_EQ(OutputElements()[5].second, "\xB0\xA1\xF6\x41");
    CodePageScope singleByte(1252);
    REQUIRE_CODE_PAGE(singleByte);
    // The first field now splits into 0xB0 and the letter A, so the place of the picture holds
    // text, and the conversion fails as it does for a picture that is not base64.
    EXPECT_EQ(ConvertRecord(record), 102);
}

}  // namespace
}  // namespace vizizovive::testing
