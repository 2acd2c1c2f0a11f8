#include "platform/shown_text.h"

namespace vizizovive::platform {

std::size_t Utf8CharacterLength(const char *text, std::size_t length, std::size_t at) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const unsigned char lead = bytes[at];
    const std::size_t size = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
    if (size == 0 || at + size > length) {
        return 0;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((bytes[at + i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return size;
}

namespace {

bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

std::size_t ShowByteEscaped(unsigned char byte, char *out) {
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = HEX_DIGITS[byte >> 4];
    out[3] = HEX_DIGITS[byte & 15];
    return 4;
}

std::size_t ShowCharacter(const char *text, std::size_t length, std::size_t at, char *out,
                          std::size_t &shownLength) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const unsigned char byte = bytes[at];
    if (byte == '\\') {
        out[0] = out[1] = '\\';
        shownLength = 2;
        return 1;
    }
    if (byte >= 0x80) {
        const std::size_t character = Utf8CharacterLength(text, length, at);
        if (character == 2 && byte == 0xC2 && IsControlByte(bytes[at + 1])) {
            shownLength = ShowByteEscaped(bytes[at + 1], out);
            return 2;
        }
        if (character > 0) {
            for (std::size_t i = 0; i < character; ++i) {
                out[i] = text[at + i];
            }
            shownLength = character;
            return character;
        }
    }
    if (IsControlByte(byte)) {
        shownLength = ShowByteEscaped(byte, out);
        return 1;
    }
    out[0] = text[at];
    shownLength = 1;
    return 1;
}

}  // namespace vizizovive::platform
