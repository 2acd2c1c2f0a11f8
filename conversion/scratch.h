// The large buffers of a conversion, kept by each thread from one conversion to the next for
// their capacity (on POSIX; on Windows each conversion has its own), so that converting many
// records allocates (and faults in) their memory once.
// A buffer that grew past SCRATCH_KEPT_CAPACITY for one large record is let go after it, so it
// does not stay pinned.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive {

constexpr std::size_t SCRATCH_KEPT_CAPACITY = 1024 * 1024;

struct ConversionScratch {
    std::string input;     // the input text
    std::string record;    // the unwrapped seal record
    std::string picture;   // the unwrapped picture, then the re-saved one
    std::string document;  // the document's text
    std::string output;    // the base64 text of the document
};

// Hands a buffer back: one up to SCRATCH_KEPT_CAPACITY keeps its memory and its length (so that
// the next conversion, which overwrites what it uses, does not first fill it with zeros); a
// larger one is let go.
void ReleaseScratch(std::string &buffer);

// This thread's buffers for the time of one conversion, handed back when it ends, however it
// ends. A conversion started inside another on the same thread (from a trace sink)
// gets buffers of its own.
class ScratchLease {
  public:
    ScratchLease();
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;
    ~ScratchLease();

    ConversionScratch &Buffers() { return *buffers; }

  private:
    ConversionScratch own;
    ConversionScratch *buffers;
    bool leasedThreads;
};

}  // namespace vizizovive
