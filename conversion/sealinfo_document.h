// The "sealinfo" document of a decoded record, and its base64 text, which is the conversion's
// output. It is built from what decoding made alone: it needs no key and refuses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/record_decoding.h"

namespace vizizovive {

// The record's "sealinfo" document into documentBuffer, whose memory its text grows in.
void BuildSealInfoDocument(const DecodedRecord &record, std::string &documentBuffer);

// The base64 text of the document into output (using its capacity); the document's buffer
// keeps its memory unless it grew past the kept size. Apart from the building, so that the
// record and the picture can go before the largest buffer is made.
void EncodeSealInfoDocument(std::string &documentBuffer, std::string &output);

// For the tests, the library's own form of signatureinfo, which the document writer writes in
// place: "<", two uppercase hexadecimal digits per byte, "0" up to SIGNATURE_DIGITS digits, ">".
std::string SignatureText(const unsigned char *bytes, std::size_t length);

}  // namespace vizizovive
