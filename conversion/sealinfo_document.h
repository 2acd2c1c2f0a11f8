// The "sealinfo" document of a decoded record, and its base64 text, which is the conversion's
// output. It is built from what decoding made alone: it needs no key and refuses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/record_decoding.h"
#include "platform/output_file.h"

namespace vizizovive {

// The record's "sealinfo" document and its base64 text, which is the conversion's output. The
// document is built in documentBuffer, whose memory its text grows in, with one byte standing
// in for its picture's base64 text; that text is made only as the output goes out, in pieces
// written in pieceBuffer, so that a large picture is held once, not three times over (as bytes,
// as the document's text and as the output's). The record and both buffers outlive the output.
class SealInfoOutput final : public platform::OutputText {
  public:
    // Builds the document: std::bad_alloc for want of memory, or for a document whose text
    // would pass DOC_TEXT_LIMIT, as its building would raise with the picture's text in place.
    SealInfoOutput(const DecodedRecord &record, std::string &documentBuffer,
                   std::string &pieceBuffer);

    // The length of the base64 text.
    std::size_t Size() const;
    // The base64 text, in pieces of at most OUTPUT_PIECE_ROOM bytes.
    void GivePieces(PieceSink sink, void *context) const override;
    // The base64 text in place of what output held.
    void Into(std::string &output) const;

  private:
    std::size_t DocumentSize() const;

    const std::string &document;
    std::string &pieces;
    std::string_view picture;
    std::size_t pictureAt = std::string::npos;  // the stand-in's offset; npos: no picture text
};

// The output goes out in pieces of this many bytes at most: a record of up to about 190 KB in
// one, and a large one in pieces that stay in the processor's caches. A piece of a 1 MB
// record's whole output (1 MiB, tried) took its peak to 2.49 times its input, from 2.23.
constexpr std::size_t OUTPUT_PIECE_ROOM = 256 * 1024;

// For the tests, the library's own form of signatureinfo, which the document writer writes in
// place: "<", two uppercase hexadecimal digits per byte, "0" up to SIGNATURE_DIGITS digits, ">".
std::string SignatureText(const unsigned char *bytes, std::size_t length);

}  // namespace vizizovive
