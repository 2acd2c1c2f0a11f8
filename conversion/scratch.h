// The large buffers of a conversion, kept from one conversion to the next for their capacity,
// so that converting many records allocates (and faults in) their memory once. Each conversion
// that runs takes a set of its own and, when it ends, wipes what it wrote: each buffer as far as
// this conversion's text reached, not over its whole capacity, so a small record after a large
// one wipes a small record's bytes. What lies past that is zeros: every conversion wipes what it
// wrote, and where a buffer's text is cut short the cut-off bytes are wiped there and then. A
// buffer that grew past SCRATCH_KEPT_CAPACITY for one large record is let go after it, so it
// does not stay pinned.
//
// The bound: inputs of up to about 15 MB keep their buffers (a set then holds about 1.8 times
// the input, the most a conversion holds at once), and convert without faulting their memory in
// again (a 10 MB record in 2.1 ns a byte instead of 3.1 with a bound of 1 MiB); a larger record's
// memory goes back to the system after it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vizizovive {

constexpr std::size_t SCRATCH_KEPT_CAPACITY = 16 * 1024 * 1024;

struct ConversionScratch {
    // The input text, and the seal record unwrapped in its place (with the picture in its
    // field's): one buffer, so that a conversion touches one text's memory, not two.
    std::string text;
    std::string picture;      // a re-saved picture too long for its field's room in the record
    std::string signature;    // the signature's bytes
    std::string document;     // the document's text, with a stand-in for the picture's
    std::string outputPiece;  // a piece of the output, as it goes out

    // How far the input text reached, and in which memory, before the record took its place:
    // the one buffer whose text a later stage makes shorter. The others' texts only grow, or
    // are cut short where they are written, which wipes what is cut off.
    const char *inputTextMemory = nullptr;
    std::size_t inputTextLength = 0;

    static constexpr int BUFFERS = 5;

    std::string *Buffer(int i) {
        std::string *const all[BUFFERS] = {&text, &picture, &signature, &document, &outputPiece};
        return all[i];
    }
};

// Lets the memory of a buffer that grew past SCRATCH_KEPT_CAPACITY go, wiped; a smaller one keeps
// its memory and its length (so that the next conversion, which overwrites what it uses, does not
// first fill it with zeros). Past its text a buffer holds zeros, so only its text is wiped, and
// pages past it that were never touched are not brought in.
void ShrinkOversized(std::string &buffer);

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

    // Notes how far the input text reaches, once it is read.
    void NoteInputText();

  private:
    std::unique_ptr<ConversionScratch> buffers;
};

#ifdef VIZIZOVIVE_TEST_SEAMS
// For the tests: calls look with the memory of every buffer that no conversion holds now, over
// its whole capacity.
void LookAtIdleScratch(void (*look)(const char *memory, std::size_t capacity, void *context),
                       void *context);
#endif

}  // namespace vizizovive
