// The decisions the conversion makes from the input text alone: whether the record unwraps
// (101), has its fields (104), and whether its picture (102) and signature (106) unwrap. The
// conversion and `vizizovive open` both make them here, so the two cannot disagree. Each
// returns a Status whose where is a byte of the text it examined.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codecs/fields.h"
#include "codecs/payload_key.h"
#include "codecs/status.h"

namespace vizizovive {

// The seal record of an input text (the file's bytes up to its first zero byte): CR LF pairs
// removed, unwrapped, and taken up to its own first zero byte. 101 otherwise, where the text
// (CR LF pairs removed) leaves strict base64. The text is used up: emptied, its memory released
// as the conversion's buffers are.
Status UnwrapRecord(std::string &text, const PayloadKey &key, std::string &record);

// The record's fields, as views into record; 104 when there are fewer than the conversion reads.
Status SplitRecord(const std::string &record, FieldViews &fields);

// Field 20 (up to its first zero byte) unwrapped; 102 otherwise, where the field leaves strict
// base64.
Status UnwrapPicture(std::string_view field, const PayloadKey &key, std::string &picture);

// Field 17 (up to its first zero byte) unwrapped, whatever its size; 106 when it does not
// unwrap.
Status UnwrapSignature(std::string_view field, const PayloadKey &key, std::string &signature);

// 106 for a signature that does not fit the digits of signatureinfo.
Status CheckSignatureSize(const std::string &signature);

// What the stages saw of one input text, and what they decided (ok when the text leaves
// nothing to refuse; files and memory can still fail).
struct RecordInspection {
    Status status;
    FieldList fields;
    std::optional<std::string> picture;
    std::optional<std::string> signature;
};

// Runs the stages in the conversion's order, stopping where the conversion would.
RecordInspection InspectRecord(const std::string &inputText, const PayloadKey &key);

}  // namespace vizizovive
