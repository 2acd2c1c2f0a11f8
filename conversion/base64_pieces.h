// The base64 text of a text that comes in pieces, given out in pieces of a buffer's size: the
// output of a large record, whose document holds its picture's base64 text, is encoded as it is
// written, and neither the document nor the output is ever whole in memory.
#pragma once

#include <cstddef>

namespace vizizovive {

class Base64Pieces {
  public:
    using TextSink = void (*)(void *context, const char *text, std::size_t length);

    // The text goes to sink in pieces written in buffer, room bytes each (a multiple of four,
    // at least four) but the last.
    Base64Pieces(char *buffer, std::size_t room, TextSink sink, void *context);
    Base64Pieces(const Base64Pieces &) = delete;
    Base64Pieces &operator=(const Base64Pieces &) = delete;
    // Wipes the bytes it still holds: they are the document's.
    ~Base64Pieces();

    // The next bytes of the text.
    void Add(const unsigned char *bytes, std::size_t length);
    // The next bytes of the text are the base64 text of these bytes (an element's data).
    void AddBase64Of(const unsigned char *bytes, std::size_t length);
    // Pads the last group and gives out what the buffer holds.
    void Finish();

  private:
    void PutGroups(const unsigned char *bytes, std::size_t length);
    void GiveOut();

    char *buffer;
    std::size_t room;
    std::size_t used = 0;
    TextSink sink;
    void *context;
    unsigned char held[3] = {};  // the bytes of a group that the next ones complete
    std::size_t heldCount = 0;
};

}  // namespace vizizovive
