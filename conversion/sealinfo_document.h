// The "sealinfo" document of a decoded record, and its base64 text, which is the conversion's
// output. It is built from what decoding made alone: it needs no key and refuses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/record_decoding.h"

namespace vizizovive {

// The base64 text of the record's "sealinfo" document into output (using its capacity). The
// document's text grows in documentBuffer's memory and is back there afterwards.
void WriteSealInfoDocument(const DecodedRecord &record, std::string &documentBuffer,
                           std::string &output);

// "<", two uppercase hexadecimal digits per byte, "0" up to SIGNATURE_DIGITS digits, ">".
std::string SignatureText(const unsigned char *bytes, std::size_t length);

}  // namespace vizizovive
