// The decisions the conversion makes from the input text alone: whether the record unwraps
// (101), has its fields (104), and whether its picture (102) and signature (106) unwrap. The
// conversion and `vizizovive open` both make them here, so the two cannot disagree.
#pragma once

#include <optional>
#include <string>

#include "codecs/fields.h"
#include "codecs/payload_key.h"

namespace vizizovive {

// The seal record of an input text (the file's bytes up to its first zero byte): CR LF pairs
// removed, unwrapped, and taken up to its own first zero byte; nothing for result 101.
std::optional<std::string> UnwrapRecord(std::string text, const PayloadKey &key);

// The record's fields; result 104 when there are fewer than the conversion reads.
int SplitRecord(std::string record, FieldList &fields);

// Field 20 unwrapped; nothing for result 102.
std::optional<std::string> UnwrapPicture(const std::string &field, const PayloadKey &key);

// Field 17 unwrapped, whatever its size.
std::optional<std::string> UnwrapSignature(const std::string &field, const PayloadKey &key);

// Whether the conversion takes the signature: it unwraps and fits the digits (else 106).
bool SignatureAccepted(const std::optional<std::string> &signature);

// What the stages saw of one input text, and the result they decided (0 when the text leaves
// nothing to refuse; files and memory can still fail).
struct RecordInspection {
    int result = 0;
    std::optional<std::string> record;
    FieldList fields;
    std::optional<std::string> picture;
    std::optional<std::string> signature;
};

// Runs the stages in the conversion's order, stopping where the conversion would.
RecordInspection InspectRecord(const std::string &inputText, const PayloadKey &key);

}  // namespace vizizovive
