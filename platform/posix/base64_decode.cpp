/*
 * Decodes Base64 in two passes: StrictBase64DecodedSize checks the text and gives its size, then
 * DecodeValidated writes the bytes. A null out asks for the size alone.
 */
#include "platform/base64_decode.h"

#include "platform/base64_strict.h"

namespace vizizovive::platform {

namespace {

// Decodes text that StrictBase64DecodedSize accepted, writing at most room bytes.
std::uint32_t DecodeValidated(const unsigned char *text, std::uint32_t length, unsigned char *out,
                              std::uint32_t room) {
    std::uint32_t written = 0;
    std::uint32_t group = 0;
    int filled = 0;
    // Keeps only the low 8 bits, so callers shift without masking; bytes beyond room are dropped.
    auto put = [&](std::uint32_t byte) {
        if (written < room) {
            out[written++] = static_cast<unsigned char>(byte);
        }
    };
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t value = Base64SymbolValue(text[i]);
        if (value == BASE64_SKIPPED || value == BASE64_PADDING) {
            continue;
        }
        group = (group << 6) | value;
        if (++filled < 4) {
            continue;
        }
        put(group >> 16);
        put(group >> 8);
        put(group);
        group = 0;
        filled = 0;
    }
    // A padded last group leaves two or three symbols: one or two more bytes.
    if (filled >= 2) {
        // Moves the symbols to where a full group has them: "TWE=" leaves 0x13584, which becomes
        // 0x4D6100 and yields 4D 61.
        group <<= 6 * (4 - filled);
        put(group >> 16);
        if (filled == 3) {
            put(group >> 8);
        }
    }
    return written;
}

}  // namespace

bool DecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                  std::uint32_t *outLength) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const std::uint32_t size = text == nullptr ? 0 : StrictBase64DecodedSize(bytes, textLength);
    // Size 0 covers a null text too. With out given, it or a short buffer sets the length to 0 and
    // returns false, with nothing written.
    if (out == nullptr || size == 0 || *outLength < size) {
        *outLength = out == nullptr ? size : 0;
        return *outLength != 0;
    }
    *outLength = DecodeValidated(bytes, textLength, out, *outLength);
    return *outLength != 0;
}

}  // namespace vizizovive::platform
