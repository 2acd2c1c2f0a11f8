// The large buffers of a conversion, kept from one conversion to the next for their capacity,
// so that converting many records allocates (and faults in) their memory once. Each conversion
// that runs takes a set of its own and wipes what it deciphered when it ends. A buffer that grew
// past SCRATCH_KEPT_CAPACITY for one large record is let go after it, so it does not stay pinned.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vizizovive {

constexpr std::size_t SCRATCH_KEPT_CAPACITY = 1024 * 1024;

struct ConversionScratch {
    // The input text, and once it is unwrapped (it is not needed after that) the base64 text of
    // the document: one buffer, so that a conversion touches one text's memory, not two.
    std::string text;
    std::string record;     // the unwrapped seal record
    std::string picture;    // the unwrapped picture, then the re-saved one
    std::string signature;  // the signature's bytes
    std::string document;   // the document's text
};

// Lets the memory of a buffer that grew past SCRATCH_KEPT_CAPACITY go, wiped; a smaller one keeps
// its memory and its length (so that the next conversion, which overwrites what it uses, does not
// first fill it with zeros).
void ShrinkOversized(std::string &buffer);

// The same for a text that only ever grew (the document's): only its length held anything, so
// only its length is wiped, and the pages past it, never touched, are not brought in.
void ShrinkOversizedText(std::string &text);

// A set of buffers for the time of one conversion, wiped and handed back when it ends, however
// it ends. Conversions at once, also one started inside another (from a trace sink), each have
// a set of their own.
class ScratchLease {
  public:
    ScratchLease();
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;
    ~ScratchLease();

    ConversionScratch &Buffers() { return *buffers; }

  private:
    std::unique_ptr<ConversionScratch> buffers;
};

}  // namespace vizizovive
