#include "conversion/sealinfo_document.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "conversion/record_layout.h"
#include "encodings/base64_encode.h"
#include "platform/workspace.h"
#include "xml/element_text.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

// Leading white space is skipped, one sign is taken, and digits count up to the first other
// character, so "12abc" is 12 and "- 1" is 0 because a space follows the sign. Text without digits
// gives 0. Numbers outside 32 bits stop at the nearest limit, a case for which the C standard
// leaves atoi undefined.
TEST(FieldInteger, ReadsAsAtoiDoes) {
    struct Case {
        const char *text;
        std::int32_t value;
    };
    for (const Case &c : {Case{"0", 0}, Case{"12abc", 12}, Case{"abc", 0}, Case{"", 0},
                          Case{"  \t-3", -3}, Case{"+7", 7}, Case{"- 1", 0}, Case{"\n42\n", 42},
                          Case{"2147483647", INT32_MAX}, Case{"99999999999", INT32_MAX},
                          Case{"-2147483648", INT32_MIN}, Case{"-99999999999", INT32_MIN}}) {
        EXPECT_EQ(FieldInteger(c.text), c.value) << "\"" << c.text << "\"";
    }
}

// Two bytes give 4 digits, so 12284 zeros follow, and the two brackets bring the length to 12290.
// The padding goes after the digits, not before them.
TEST(SignatureText, PadsTheHexDigitsWithZerosTo12288) {
    const unsigned char two[] = {0x0A, 0xFF};
    const std::string text = SignatureText(two, 2);
    ASSERT_EQ(text.size(), 12290u);
    EXPECT_EQ(text.substr(0, 5), "<0AFF");
    EXPECT_EQ(text.substr(5, 12284), std::string(12284, '0'));
    EXPECT_EQ(text.back(), '>');

    // 6144 bytes are exactly 12288 digits, the full width. No digit of AB is a zero, so a single
    // '0' in the result would betray padding.
    std::vector<unsigned char> full(6144, 0xAB);
    const std::string filled = SignatureText(full.data(), full.size());
    ASSERT_EQ(filled.size(), 12290u);
    EXPECT_EQ(filled.substr(1, 12288).find('0'), std::string::npos);
    EXPECT_EQ(filled.back(), '>');
}

// The first two bytes are dropped whatever they are, and at most 14 are taken after them. Shorter
// text gives what is left: "abc" leaves "c", and two bytes or fewer leave nothing.
TEST(SealInTime, TakesBytesThreeToSixteen) {
    EXPECT_EQ(SealInTime("T:20261222145501xyz"), "20261222145501");
    EXPECT_EQ(SealInTime("ab"), "");
    EXPECT_EQ(SealInTime("abc"), "c");
    EXPECT_EQ(SealInTime(""), "");
}

// One row of the table below: the fields to replace in a default record, and the value one element
// must then have. Fields not listed keep their defaults.
struct ElementCase {
    const char *name;
    std::vector<std::pair<int, Bytes>> fields;  // field number and its text
    const char *element;
    Bytes expected;
};

class ElementValues : public ConversionTest, public ::testing::WithParamInterface<ElementCase> {};

TEST_P(ElementValues, FollowFromTheFields) {
    SealRecord record;
    for (const auto &field : GetParam().fields) {
        // Indexing replaces a field but does not add one, so a row may only use numbers the
        // default record already has.
        record.fields[static_cast<std::size_t>(field.first)] = field.second;
    }
    ASSERT_EQ(ConvertRecord(record), 0);
    // Without this flag, a row whose element is absent from the output would compare nothing and
    // pass.
    bool found = false;
    for (const auto &element : OutputElements()) {
        if (element.first == GetParam().element) {
            EXPECT_EQ(element.second, GetParam().expected);
            found = true;
        }
    }
    EXPECT_TRUE(found) << GetParam().element;
}

// Pages are field 9 plus one, so "12abc" gives 13 and 2147483647 wraps to -2147483648. Positions
// are half the sum of two fields, 6 and 7 for x, 5 and 8 for y: twice 2147483647 wraps to -2,
// whose half is -1, and -3 halves to -1, toward zero. commitinfo joins fields 2, 1 and 12 in that
// order, keeping both @ when they are empty. Row names become test names, so they must be unique
// and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, ElementValues,
    ::testing::Values(
        ElementCase{"PageZero", {{9, "0"}}, "startpage", "1"},
        ElementCase{"PageZeroEnd", {{9, "0"}}, "endpage", "1"},
        ElementCase{"PageWithLetters", {{9, "12abc"}}, "startpage", "13"},
        ElementCase{"PageWithoutDigits", {{9, "abc"}}, "endpage", "1"},
        ElementCase{"LargestPageWrapsRound", {{9, "2147483647"}}, "startpage", "-2147483648"},
        ElementCase{"LargestCoordinatesWrapRound",
                    {{6, "2147483647"}, {7, "2147483647"}},
                    "sealxpos",
                    "-1"},
        ElementCase{"XMidpoint", {{6, "100"}, {7, "201"}}, "sealxpos", "150"},
        ElementCase{"XMidpointTowardZero", {{6, "-3"}, {7, "0"}}, "sealxpos", "-1"},
        ElementCase{"YMidpoint", {{5, "10"}, {8, "31"}}, "sealypos", "20"},
        ElementCase{"CommitInfoEmpty", {{1, ""}, {2, ""}, {12, ""}}, "commitinfo", "@@"},
        ElementCase{"CommitInfoOrder", {{1, "m@x"}, {2, "f"}, {12, "l"}}, "commitinfo", "f@m@x@l"},
        ElementCase{
            "TimeOf20Bytes", {{16, "AB0123456789abcdefXY"}}, "sealintime", "0123456789abcd"},
        ElementCase{"TimeOf2Bytes", {{16, "AB"}}, "sealintime", ""},
        ElementCase{"CertNameEmpty", {{19, ""}}, "bs64certname", ""},
        ElementCase{"CertNameAbc", {{19, "abc"}}, "bs64certname", "YWJj"},
        ElementCase{"MarkupInAName", {{0, "A&B <Co>"}}, "sealname", "A&B <Co>"},
        ElementCase{"DoubleByteName", {{0, "\xB0\xA1\xD6\xD0"}}, "sealname", "\xB0\xA1\xD6\xD0"},
        ElementCase{
            "TrailByteA1BeforeF6", {{0, "\xB0\xA1\xF6\x41"}}, "sealname", "\xB0\xA1\xF6\x41"},
        ElementCase{"Serial", {{4, "S/N 1"}}, "serial", "S/N 1"},
        ElementCase{"Protect", {{18, "p<>"}}, "protectpos", "p<>"},
        ElementCase{"Computer", {{3, ""}}, "computername", ""}),
    [](const ::testing::TestParamInfo<ElementCase> &info) { return info.param.name; });

// Fields appended past the default ones must neither add an element nor shift the others.
TEST_F(ConversionTest, DocumentHoldsTheFifteenChildrenInOrder) {
    SealRecord record;
    record.fields.push_back("an extra field 21");
    record.fields.push_back("and 22");
    ASSERT_EQ(ConvertRecord(record), 0);
    std::vector<std::string> names;
    for (const auto &element : OutputElements()) {
        names.push_back(element.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "sealmode", "startpage", "endpage", "sealxpos", "sealypos", "sealname",
                         "commitinfo", "serial", "bs64certname", "bs64sealdata", "signatureinfo",
                         "protectpos", "sealintime", "canbedelete", "computername"}));
}

TEST_F(ConversionTest, DocumentTextIsTheLinePerElementLayout) {
    SealRecord record;
    record.signature = Bytes("\x0A\xFF", 2);
    record.image = "img";
    ASSERT_EQ(ConvertRecord(record), 0);
    // This compares the raw text, so the signature's brackets appear escaped as &lt; and &gt;,
    // while the tests that use OutputElements see them as plain characters. Every line, the last
    // included, ends in CR LF.
    const std::string expected =
        "<sealinfo>\r\n<sealmode>1</sealmode>\r\n<startpage>3</startpage>\r\n"
        "<endpage>3</endpage>\r\n<sealxpos>250</sealxpos>\r\n<sealypos>75</sealypos>\r\n"
        "<sealname>Seal of the Office</sealname>\r\n<commitinfo>first@middle@last</commitinfo>\r\n"
        "<serial>SN-0042</serial>\r\n<bs64certname>" +
        Base64Encode(std::string("CN=Test Certificate")) + "</bs64certname>\r\n<bs64sealdata>" +
        Base64Encode(std::string("img")) + "</bs64sealdata>\r\n<signatureinfo>&lt;0AFF" +
        std::string(12284, '0') +
        "&gt;</signatureinfo>\r\n<protectpos>protect-data</protectpos>\r\n"
        "<sealintime>20261222145501</sealintime>\r\n<canbedelete>1</canbedelete>\r\n"
        "<computername>WORKSTATION-7</computername>\r\n</sealinfo>\r\n";
    EXPECT_EQ(OutputDocument(), expected);
}

// The picture's base64 text is made as the output goes out, in pieces of OUTPUT_PIECE_ROOM
// bytes: whatever the picture's length (groups cut between the picture's own pieces and the
// output's, a picture many times larger than a piece) and wherever it starts in the document
// (the seal's name moves it by 0, 1 or 2 bytes of a group), the output file holds the base64
// text of the document with the picture's text in its element, and the memory export the same
// bytes.
struct PicturePlacing {
    std::size_t pictureBytes;
    std::size_t nameBytes;
};

class PicturePlacings : public ConversionTest,
                        public ::testing::WithParamInterface<PicturePlacing> {};

TEST_P(PicturePlacings, GiveTheDocumentWithThePicturesTextInItsElement) {
    SealRecord record;
    record.fields[0] = std::string(GetParam().nameBytes, 'n');
    record.image.resize(GetParam().pictureBytes);
    std::uint32_t state = static_cast<std::uint32_t>(GetParam().pictureBytes);
    for (char &byte : record.image) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    record.image[0] = 'P';  // never a GIF's stamp
    ASSERT_EQ(ConvertRecord(record), 0);
    const std::string document = OutputDocument();
    const std::string element =
        "\r\n<bs64sealdata>" + Base64Encode(record.image) + "</bs64sealdata>\r\n<signatureinfo>";
    EXPECT_NE(document.find(element), std::string::npos);
    EXPECT_EQ(SealDataOf(ParseSealInfo(document)), record.image);

    const std::string text = record.InputText();
    char *merged = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(KTConvertBuffer(text.data(), text.size(), &merged, &length), 0);
    EXPECT_TRUE(std::string(merged, length) == ReadFile(output)) << "the memory export differs";
    KTFreeBuffer(merged);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PicturePlacings,
                         ::testing::Values(PicturePlacing{1, 0}, PicturePlacing{2, 1},
                                           PicturePlacing{3, 2}, PicturePlacing{4, 0},
                                           PicturePlacing{12 * 1024 + 1, 1},
                                           PicturePlacing{OUTPUT_PIECE_ROOM / 4 * 3, 2},
                                           PicturePlacing{2 * OUTPUT_PIECE_ROOM + 5, 0},
                                           PicturePlacing{2 * OUTPUT_PIECE_ROOM + 5, 1},
                                           PicturePlacing{2 * OUTPUT_PIECE_ROOM + 5, 2}),
                         [](const ::testing::TestParamInfo<PicturePlacing> &info) {
                             return "Picture" + std::to_string(info.param.pictureBytes) + "Name" +
                                    std::to_string(info.param.nameBytes);
                         });

// The document's offsets are 32-bit: a picture whose text would take the document past
// DOC_TEXT_LIMIT is refused as the building would refuse it with the text in place, before a
// byte of the picture is read (the length alone decides; the bytes are never there).
TEST(SealInfoOutput, RefusesAPictureThatTakesTheDocumentPastItsLimit) {
    std::string recordBuffer, pictureBuffer, signatureBuffer, document, pieces;
    DecodedRecord record(recordBuffer, pictureBuffer, signatureBuffer);
    record.fields.assign(RECORD_SEAL_IMAGE + 1, std::string_view("1"));
    const std::size_t tooLong = DOC_TEXT_LIMIT / 4 * 3;
    static char never[1];
    record.picture.LieIn(never, tooLong, tooLong);
    EXPECT_THROW(SealInfoOutput(record, document, pieces), std::bad_alloc);

    record.picture.LieIn(never, 1, 1);
    const SealInfoOutput fits(record, document, pieces);
    EXPECT_EQ(fits.Size(), Base64EncodedLength(document.size() - 1 + 4));
}

TEST_F(ConversionTest, EmptyTextsAreEmptyElementTags) {
    SealRecord record;
    record.fields[0] = "";
    record.fields[19] = "";
    ASSERT_EQ(ConvertRecord(record), 0);
    const std::string text = OutputDocument();
    // The line breaks in the searched text make the empty tag the whole line, ruling out an
    // opening and closing pair.
    EXPECT_NE(text.find("\r\n<sealname/>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n<bs64certname/>\r\n"), std::string::npos);
}

TEST_F(ConversionTest, FullSignatureFillsEveryDigit) {
    SealRecord record;
    // The two digits of each byte differ, so swapped halves or a shift by one digit would show.
    record.signature.assign(6144, '\x01');
    ASSERT_EQ(ConvertRecord(record), 0);
    for (const auto &element : OutputElements()) {
        if (element.first == "signatureinfo") {
            std::string digits;
            for (int i = 0; i < 6144; ++i)
                digits += "01";
            EXPECT_EQ(element.second, "<" + digits + ">");
        }
    }
}

// Re-savers for the seam: one that leaves the file, one that rewrites it, one that removes it.
int HW_CALL LeaveAsItWas(const char *, const char *) {
    // A nonzero result on purpose: the conversion using this re-saver must still succeed, so the
    // outcome hangs on the file and not on this number.
    return 7;
}
int HW_CALL RewriteWithOtherContent(const char *, const char *destination) {
    // The length is given because the content has a zero inside: 9 letters, the zero and '!' make
    // 11 bytes.
    WriteFile(destination, std::string("rewritten\0!", 11));
    return 0;
}
int HW_CALL RemoveTheFile(const char *source, const char *) {
    // Reports success once the file is gone, so the 404 expected below comes from the absent file
    // rather than from a failed call.
    return RemoveFile(source) ? 0 : 1;
}

// The re-saver is a plain function and cannot carry state, so the name travels to the test through
// this global.
std::string lastTemporaryName;
int HW_CALL RememberTheName(const char *source, const char *destination) {
    lastTemporaryName = source;
    // Source and destination are one path: the picture is re-saved over itself.
    EXPECT_STREQ(source, destination);
    return 0;
}

std::string SealData(const std::vector<std::pair<std::string, std::string>> &elements) {
    for (const auto &element : elements) {
        if (element.first == "bs64sealdata")
            return element.second;
    }
    // '<' is not a Base64 character, so this marker cannot be mistaken for embedded data.
    return "<missing>";
}

TEST_F(ConversionTest, AResaverThatLeavesTheFileEmbedsTheUnwrappedBytesExactly) {
    platform::SetGifResaver(LeaveAsItWas);
    SealRecord record;
    // 18 counts the literal's own terminating zero too, so the image starts and ends with zeros;
    // any handling as a C string would cut it short.
    record.image = Bytes("\0\0GIF\0with zeros\0", 18);
    ASSERT_EQ(ConvertRecord(record), 0);
    EXPECT_EQ(DecodeBase64Outside(SealData(OutputElements())), record.image);
}

TEST_F(ConversionTest, AResaverThatRewritesTheFileEmbedsTheNewContent) {
    platform::SetGifResaver(RewriteWithOtherContent);
    SealRecord record;
    // Far longer than the 11 bytes that replace it, so a size remembered from before the re-saver
    // ran would show in the result.
    record.image.assign(5000, 'i');
    ASSERT_EQ(ConvertRecord(record), 0);
    EXPECT_EQ(DecodeBase64Outside(SealData(OutputElements())), Bytes("rewritten\0!", 11));
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

TEST_F(ConversionTest, AResaverThatRemovesTheFileGives404) {
    platform::SetGifResaver(RemoveTheFile);
    // Content put there beforehand shows that a failed conversion neither truncates nor removes an
    // existing output.
    WriteFile(output, "former output");
    EXPECT_EQ(ConvertRecord(SealRecord()), 404);
    EXPECT_EQ(ReadFile(output), "former output");
    EXPECT_NE(trace.Lines().back().find("_PIC"), std::string::npos);
}

// The picture lies in the process's workspace below the temporary folder, in a folder of the
// conversion's own, under the GUID text and "_PIC".
TEST_F(ConversionTest, TemporaryImageIsInTheWorkspaceAndNeverInTheOutput) {
    platform::SetGifResaver(RememberTheName);
    ASSERT_EQ(ConvertRecord(SealRecord()), 0);
    const std::string workspace = TempFolderPath() + platform::WORKSPACE_PREFIX;
    ASSERT_EQ(lastTemporaryName.compare(0, workspace.size(), workspace), 0)
        << lastTemporaryName << " is not in a workspace in " << TempFolderPath();
    // The name ends in 36 characters of GUID text and 4 of "_PIC". Stopping here on a shorter name
    // matters, because size() - 40 would wrap round and substr would throw.
    ASSERT_GT(lastTemporaryName.size(), 40u);
    const std::string guidPart = lastTemporaryName.substr(lastTemporaryName.size() - 40, 36);
    EXPECT_EQ(lastTemporaryName.substr(lastTemporaryName.size() - 4), "_PIC");
    EXPECT_EQ(guidPart.size(), 36u);
    EXPECT_EQ(guidPart[8], '-');
    // By the time the conversion returns, the temporary picture has been removed.
    EXPECT_FALSE(FileExists(lastTemporaryName));
    EXPECT_EQ(OutputDocument().find(guidPart), std::string::npos);
    EXPECT_EQ(ReadFile(output).find(guidPart), std::string::npos);
}

#ifndef _WIN32
TEST_F(ConversionTest, ARealGifIsReSavedByHandWriteDll) {
    SealRecord record;
    // The text after the picture is no part of the GIF, so its absence from the embedded data
    // proves that the picture was written anew rather than copied.
    record.image = MakeGif(16, 8) + "trailing payload after the trailer";
    ASSERT_EQ(ConvertRecord(record), 0);
    const Bytes embedded = DecodeBase64Outside(SealData(OutputElements()));
    EXPECT_EQ(embedded.compare(0, 6, "GIF89a"), 0);
    EXPECT_EQ(embedded.find("trailing payload"), std::string::npos);
    // ';' is the byte 0x3B, the GIF trailer, so nothing follows the end of the picture.
    EXPECT_EQ(embedded.back(), ';');
}
#endif

}  // namespace
}  // namespace vizizovive::testing

namespace vizizovive::testing {
namespace {

// The field table and the document's writer hold one map: changing a field of a record changes
// exactly the elements that the table names for it, and a field the table calls unused changes
// none. A row of the table, or a line of the writer, that says otherwise fails here.
class FieldTableAndDocument : public ConversionTest,
                              public ::testing::WithParamInterface<std::size_t> {
  protected:
    std::map<std::string, std::string> ConvertedElements(const SealRecord &record) {
        EXPECT_EQ(ConvertRecord(record), 0);
        std::map<std::string, std::string> elements;
        for (const auto &element : OutputElements()) {
            elements[element.first] += element.second;
        }
        return elements;
    }
};

// A change of the field that every rule reads: a number moves, a text gains a byte inside what
// is kept (sealintime keeps bytes 3 to 16), a payload gets other bytes.
void ChangeField(SealRecord &record, std::size_t field) {
    switch (RecordFieldUseOf(field).rule) {
        case FieldRule::Midpoint:
        case FieldRule::NextPage:
            record.fields[field] = "1234";
            break;
        case FieldRule::SealInTime:
            record.fields[field] = "T:20270101000000";
            break;
        case FieldRule::Signature:
            record.signature = Bytes("\x01\x02\x03", 3);
            break;
        case FieldRule::Picture:
            record.image = Bytes("another picture that is no GIF");
            break;
        default:
            record.fields[field] += "Z";
    }
}

std::set<std::string> ElementsOfTheTable(std::size_t field) {
    std::set<std::string> names;
    std::string listed = RecordFieldUseOf(field).element;
    for (std::size_t start = 0; !listed.empty() && start != std::string::npos;) {
        const std::size_t comma = listed.find(", ", start);
        names.insert(listed.substr(start, comma == std::string::npos ? comma : comma - start));
        start = comma == std::string::npos ? comma : comma + 2;
    }
    return names;
}

TEST_P(FieldTableAndDocument, AFieldChangesTheElementsTheTableNamesForIt) {
    const std::size_t field = GetParam();
    const SealRecord base;
    const std::map<std::string, std::string> before = ConvertedElements(base);
    SealRecord changed;
    ChangeField(changed, field);
    const std::map<std::string, std::string> after = ConvertedElements(changed);
    std::set<std::string> differing;
    for (const auto &[name, text] : after) {
        if (before.count(name) == 0 || before.at(name) != text) {
            differing.insert(name);
        }
    }
    EXPECT_EQ(differing, ElementsOfTheTable(field)) << "field " << field;
}

INSTANTIATE_TEST_SUITE_P(EveryField, FieldTableAndDocument,
                         ::testing::Range<std::size_t>(0, RECORD_FIELD_COUNT));

}  // namespace
}  // namespace vizizovive::testing
