/*
 * Turns the fields of a seal record into the base64 text of a "sealinfo" document. BeginMergeData
 * moves the caller's text buffer into the document, AddRecordElements appends the elements in
 * their fixed order, and FinishMergeData takes the text back and encodes it; they must be called
 * in that order. The stage keeps bare pointers to the caller's two buffers, so both must outlive
 * it. The picture and the signature can fail, and their nonzero code ends the adding at once.
 */
#include "conversion/merge_data.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "codecs/base64_encode.h"
#include "VIZizoVive.h"
#include "conversion/record_stages.h"
#include "conversion/scratch.h"
#include "conversion/seal_image.h"
#include "xml/escape.h"

namespace vizizovive {

namespace {

// The midpoint of two coordinates: the 32-bit sum (wrapping as the machine adds) halved toward
// zero.
std::int32_t Midpoint(std::string_view first, std::string_view second) {
    auto sum = static_cast<std::uint32_t>(FieldInteger(first)) +
               static_cast<std::uint32_t>(FieldInteger(second));
    // Division drops the fraction toward zero, so coordinates -3 and 0 give -1, where a right
    // shift would give -2.
    return static_cast<std::int32_t>(sum) / 2;
}

// The page after the field's page, in the 32-bit arithmetic of the machine: the largest page
// number wraps round instead of overflowing.
std::int32_t NextPage(std::string_view field) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(FieldInteger(field)) + 1u);
}

std::string CommitInfo(const FieldViews &fields) {
    std::string info(fields[RECORD_COMMIT_FIRST]);
    info.append("@").append(fields[RECORD_COMMIT_MIDDLE]).append("@");
    return info.append(fields[RECORD_COMMIT_LAST]);
}

}  // namespace

std::int32_t FieldInteger(std::string_view field) {
    std::size_t position = 0;
    // isspace is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    while (position < field.size() && std::isspace(static_cast<unsigned char>(field[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < field.size() && (field[position] == '+' || field[position] == '-')) {
        negative = field[position] == '-';
        ++position;
    }
    std::int64_t magnitude = 0;
    // The negative limit is one larger, 2147483648, so that INT32_MIN can be reached. It is worked
    // out in 64 bits because negating INT32_MIN in 32 bits overflows.
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
    for (; position < field.size() && field[position] >= '0' && field[position] <= '9';
         ++position) {
        magnitude = magnitude * 10 + (field[position] - '0');
        if (magnitude > limit) {
            // Clamping after each digit keeps the next multiplication by ten well inside 64 bits,
            // however long the digit run. "2147483650" reaches 214748365, then 2147483650, and is
            // cut to 2147483647.
            magnitude = limit;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

namespace {

// Each byte's two uppercase hexadecimal digits, so that a byte is one look-up.
struct HexPairs {
    char of[256][2]{};
    constexpr HexPairs() {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int byte = 0; byte < 256; ++byte) {
            of[byte][0] = digits[byte >> 4];
            of[byte][1] = digits[byte & 15];
        }
    }
};
constexpr HexPairs HEX_PAIRS{};

// The SIGNATURE_DIGITS digits between the brackets.
char *WriteSignatureDigits(const unsigned char *bytes, std::size_t length, char *out) {
    // The cap keeps 2 * used within SIGNATURE_DIGITS; without it the unsigned subtraction below
    // would wrap to a huge fill length. Two bytes 0A FF give "0AFF" and then 12284 zeros.
    const std::size_t used = std::min(length, SIGNATURE_BYTE_LIMIT);
    for (std::size_t i = 0; i < used; ++i, out += 2) {
        std::memcpy(out, HEX_PAIRS.of[bytes[i]], 2);
    }
    std::memset(out, '0', SIGNATURE_DIGITS - 2 * used);
    return out + (SIGNATURE_DIGITS - 2 * used);
}

// Carries pointer and length through the single void pointer that the element writer receives; it
// does not own the bytes.
struct SignatureBytes {
    const unsigned char *bytes;
    std::size_t length;
};

const char SIGNATURE_OPEN[] = "<";
const char SIGNATURE_CLOSE[] = ">";

// The signature's element data is its text as the document holds it: only the brackets are
// markup, so the digits go in without the escaping walk.
std::size_t EscapedSignatureLength() {
    // This count must match what WriteEscapedSignature puts out. It does not depend on the
    // signature's size, since the digits are padded to a fixed number.
    return EscapedLength(SIGNATURE_OPEN, 1) + SIGNATURE_DIGITS + EscapedLength(SIGNATURE_CLOSE, 1);
}

void WriteEscapedSignature(const void *source, char *out) {
    const auto &signature = *static_cast<const SignatureBytes *>(source);
    out = WriteEscaped(SIGNATURE_OPEN, 1, out);
    out = WriteSignatureDigits(signature.bytes, signature.length, out);
    WriteEscaped(SIGNATURE_CLOSE, 1, out);
}

}  // namespace

std::string SignatureText(const unsigned char *bytes, std::size_t length) {
    std::string text(SIGNATURE_DIGITS + 2, '\0');
    text.front() = SIGNATURE_OPEN[0];
    WriteSignatureDigits(bytes, length, &text[1]);
    text.back() = SIGNATURE_CLOSE[0];
    return text;
}

std::string_view SealInTime(std::string_view field) {
    // substr throws when its start lies past the end, so fields under two bytes need this test. A
    // ten-byte field gives its last eight bytes.
    return field.size() <= 2 ? std::string_view() : field.substr(2, 14);
}

void MergeDataStage::BeginMergeData(std::string &textBuffer, std::string &pictureBuffer) {
    // The address is kept because the string's contents move into the document below, and
    // FinishMergeData puts the text back there.
    documentBuffer = &textBuffer;
    picture = &pictureBuffer;
    document.reset(new CXmlDoc);
    document->AdoptTextBuffer(std::move(textBuffer));
    document->AddElement("sealinfo");
    document->EnterElement();
    document->AddElement("sealmode", 1);
}

int MergeDataStage::AddRecordElements(const FieldViews &fields, const PayloadKey &key) {
    CXmlDoc &doc = *document;
    const std::int32_t page = NextPage(fields[RECORD_PAGE]);
    doc.AddElement("startpage", page);
    doc.AddElement("endpage", page);
    doc.AddElement("sealxpos", Midpoint(fields[RECORD_X_FIRST], fields[RECORD_X_SECOND]));
    doc.AddElement("sealypos", Midpoint(fields[RECORD_Y_FIRST], fields[RECORD_Y_SECOND]));
    doc.AddElementText("sealname", fields[RECORD_SEAL_NAME]);
    doc.AddElementText("commitinfo", CommitInfo(fields));
    doc.AddElementText("serial", fields[RECORD_SERIAL]);
    const std::string_view certName = fields[RECORD_CERT_NAME];
    doc.AddBase64Element("bs64certname", reinterpret_cast<const unsigned char *>(certName.data()),
                         certName.size());

    // On failure the elements added so far stay in the document, so a caller must not go on to
    // FinishMergeData.
    if (int result = ResaveSealImage(fields[RECORD_SEAL_IMAGE], key, *picture)) {
        return result;
    }
    doc.AddBase64Element("bs64sealdata", reinterpret_cast<const unsigned char *>(picture->data()),
                         picture->size());
    // The picture goes only after the element above has been given its bytes, and before memory is
    // needed for the signature.
    ReleaseScratch(*picture);

    if (int result = AddSignatureElement(fields[RECORD_SIGNATURE], key)) {
        return result;
    }
    doc.AddElementText("protectpos", fields[RECORD_PROTECT_POS]);
    doc.AddElementText("sealintime", SealInTime(fields[RECORD_SEAL_IN_TIME]));
    doc.AddElement("canbedelete", 1);
    doc.AddElementText("computername", fields[RECORD_COMPUTER_NAME]);
    return KT_RESULT_OK;
}

// A signature that does not unwrap, or that has more bytes than the digits hold, is refused
// rather than cut.
int MergeDataStage::AddSignatureElement(std::string_view field, const PayloadKey &key) {
    std::string signature;
    Status status = UnwrapSignature(field, key, signature);
    if (status.Ok()) {
        // Checked before writing, because WriteSignatureDigits would silently drop the excess:
        // 6144 bytes fill the digits exactly and 6145 are refused. An empty signature passes and
        // becomes all zeros.
        status = CheckSignatureSize(signature);
    }
    if (!status.Ok()) {
        return status.code;
    }
    const SignatureBytes bytes{reinterpret_cast<const unsigned char *>(signature.data()),
                               signature.size()};
    document->AddCleanElement("signatureinfo", EscapedSignatureLength(), WriteEscapedSignature,
                              &bytes);
    return KT_RESULT_OK;
}

void MergeDataStage::FinishMergeData(std::string &output) {
    std::string &text = *documentBuffer;
    text = document->TakeDocText();
    document.reset();
    Base64EncodeInto(reinterpret_cast<const unsigned char *>(text.data()), text.size(), output);
    // The encoder reads text, so it is released last; output must therefore be a different string
    // from the text buffer.
    ReleaseScratch(text);
}

}  // namespace vizizovive
