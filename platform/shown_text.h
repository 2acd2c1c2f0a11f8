// Text for a terminal, where the trace sink and the command show paths and records: nothing in
// it may move the cursor, change the terminal's state or look like something else.
//   - C0 control bytes and DEL are shown as \xNN;
//   - C1 controls too, whether as UTF-8 (C2 80 to C2 9F, shown as the code point's \xNN) or as
//     raw bytes 0x80 to 0x9F outside a UTF-8 character (an 8-bit terminal reads them so);
//   - a backslash is shown doubled, so that a name holding the text "\x0A" cannot pass for an
//     escaped line break;
//   - UTF-8 characters and the other bytes stay as they are.
#pragma once

#include <cstddef>

namespace vizizovive::platform {

// The length of the valid UTF-8 character (in its shortest form) at text[at], of length bytes:
// 1 for ASCII, 0 where no valid character starts there.
std::size_t Utf8CharacterLength(const char *text, std::size_t length, std::size_t at);

// The most bytes that one character is shown as.
constexpr std::size_t SHOWN_CHARACTER_ROOM = 4;

// Writes the byte as \xNN (upper-case digits) to out, which has SHOWN_CHARACTER_ROOM bytes;
// returns how many it wrote.
std::size_t ShowByteEscaped(unsigned char byte, char *out);

// Writes how the character at text[at] (of length bytes) is shown to out, which has
// SHOWN_CHARACTER_ROOM bytes, and sets shownLength; returns how many bytes of text it took.
// Allocates nothing: the trace sink also reports a lack of memory.
std::size_t ShowCharacter(const char *text, std::size_t length, std::size_t at, char *out,
                          std::size_t &shownLength);

}  // namespace vizizovive::platform
