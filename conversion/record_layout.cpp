/*
 * Holds the table that says what each record field becomes, and the parsers that turn a field's
 * text into a number or a time. Lookups hand out references to constant data. The parsers keep no
 * state and report no errors: odd input gives 0, a clamped number or a shorter text.
 */
#include "conversion/record_layout.h"

#include <cctype>
#include <climits>

namespace vizizovive {

namespace {

const RecordFieldUse RECORD_FIELD_UNUSED{"", FieldRule::Unused, "not read"};

// The row's position is the field number, so the order must match the RECORD_ constants; a row
// left out would shift the later ones without a compile error.
const RecordFieldUse RECORD_FIELD_USES[RECORD_FIELD_COUNT] = {
    {"sealname", FieldRule::AsIs, "as it is"},
    {"commitinfo", FieldRule::Commit,
     "the middle part of commitinfo: field 2 @ field 1 @ field 12"},
    {"commitinfo", FieldRule::Commit, "the first part of commitinfo"},
    {"computername", FieldRule::AsIs, "as it is"},
    {"serial", FieldRule::AsIs, "as it is"},
    {"sealypos", FieldRule::Midpoint,
     "a number; sealypos is (field 5 + field 8) / 2, halved toward zero"},
    {"sealxpos", FieldRule::Midpoint,
     "a number; sealxpos is (field 6 + field 7) / 2, halved toward zero"},
    {"sealxpos", FieldRule::Midpoint, "a number, paired with field 6"},
    {"sealypos", FieldRule::Midpoint, "a number, paired with field 5"},
    {"startpage, endpage", FieldRule::NextPage, "a number; both pages are field 9 + 1"},
    RECORD_FIELD_UNUSED,
    RECORD_FIELD_UNUSED,
    {"commitinfo", FieldRule::Commit, "the last part of commitinfo"},
    RECORD_FIELD_UNUSED,
    RECORD_FIELD_UNUSED,
    RECORD_FIELD_UNUSED,
    {"sealintime", FieldRule::SealInTime,
     "bytes 3 to 16: the first two bytes are dropped and at most 14 kept"},
    {"signatureinfo", FieldRule::Signature,
     "a payload of at most 6144 bytes, written as \"<\", two uppercase hex digits a byte, "
     "\"0\" up to 12288 digits, \">\""},
    {"protectpos", FieldRule::AsIs, "as it is"},
    {"bs64certname", FieldRule::Base64, "its bytes as base64"},
    {"bs64sealdata", FieldRule::Picture,
     "a payload: the picture, re-saved by SaveGifAsGif, as base64"},
};

}  // namespace

const RecordFieldUse &RecordFieldUseOf(std::size_t field) {
    return field < RECORD_FIELD_COUNT ? RECORD_FIELD_USES[field] : RECORD_FIELD_UNUSED;
}

std::int32_t FieldInteger(std::string_view field) {
    std::size_t position = 0;
    // The cast is needed because isspace is undefined for a negative char other than EOF.
    while (position < field.size() && std::isspace(static_cast<unsigned char>(field[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < field.size() && (field[position] == '+' || field[position] == '-')) {
        negative = field[position] == '-';
        ++position;
    }
    std::int64_t magnitude = 0;
    // Widened before negating, since 2147483648 does not fit in 32 bits.
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
    for (; position < field.size() && field[position] >= '0' && field[position] <= '9';
         ++position) {
        magnitude = magnitude * 10 + (field[position] - '0');
        // Clamping after each digit keeps the 64-bit product from overflowing, however many digits
        // follow: "-2147483649" stops at 2147483648 and gives -2147483648.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string_view SealInTime(std::string_view field) {
    // substr throws when its start lies past the end, so short fields are answered first. "abcdef"
    // gives "cdef", a view into the caller's bytes.
    return field.size() <= 2 ? std::string_view() : field.substr(2, 14);
}

}  // namespace vizizovive
