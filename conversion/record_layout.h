// The fields of a seal record: which field becomes which element of the merge data, and how.
// The command's open and seal and the README's field table read this table; the document's
// writer (conversion/sealinfo_document.cpp) writes the same map in code, and a test that changes
// each field in turn holds the two equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vizizovive {

// The record fields that the conversion reads, 0 to 20.
constexpr std::size_t RECORD_FIELD_COUNT = 21;

constexpr std::size_t RECORD_SEAL_NAME = 0;
constexpr std::size_t RECORD_COMMIT_MIDDLE = 1;
constexpr std::size_t RECORD_COMMIT_FIRST = 2;
constexpr std::size_t RECORD_COMPUTER_NAME = 3;
constexpr std::size_t RECORD_SERIAL = 4;
constexpr std::size_t RECORD_Y_FIRST = 5;
constexpr std::size_t RECORD_X_FIRST = 6;
constexpr std::size_t RECORD_X_SECOND = 7;
constexpr std::size_t RECORD_Y_SECOND = 8;
constexpr std::size_t RECORD_PAGE = 9;
constexpr std::size_t RECORD_COMMIT_LAST = 12;
constexpr std::size_t RECORD_SEAL_IN_TIME = 16;
constexpr std::size_t RECORD_SIGNATURE = 17;
constexpr std::size_t RECORD_PROTECT_POS = 18;
constexpr std::size_t RECORD_CERT_NAME = 19;
constexpr std::size_t RECORD_SEAL_IMAGE = 20;

// Signature bytes fill at most this many hexadecimal digits of "signatureinfo"; a record whose
// signature has more bytes is refused rather than cut.
constexpr std::size_t SIGNATURE_DIGITS = 12288;
constexpr std::size_t SIGNATURE_BYTE_LIMIT = SIGNATURE_DIGITS / 2;

// How a field's text becomes element text.
enum class FieldRule {
    Unused,      // not read
    AsIs,        // the bytes as they are (escaped)
    Commit,      // one part of commitinfo
    Midpoint,    // a number: with its pair, the midpoint of two coordinates
    NextPage,    // a number: plus 1
    SealInTime,  // bytes 3 to 16
    Signature,   // a payload: the signature bytes as hexadecimal digits
    Base64,      // the bytes as base64
    Picture,     // a payload: the picture, re-saved, as base64
};

struct RecordFieldUse {
    const char *element;  // the element it goes into, or "" when unused
    FieldRule rule;
    const char *description;  // for people: what the conversion makes of it
};

// The use of field number field; fields from RECORD_FIELD_COUNT on are unused.
const RecordFieldUse &RecordFieldUseOf(std::size_t field);

// A number field as the conversion reads it, as atoi does: blanks skipped, a sign, decimal
// digits; 0 without digits. Values out of range saturate.
std::int32_t FieldInteger(std::string_view field);

// Bytes 3 to 16 (counting from 1) of the time field, or fewer when it is shorter.
std::string_view SealInTime(std::string_view field);

}  // namespace vizizovive
