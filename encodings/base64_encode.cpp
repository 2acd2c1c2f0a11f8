#include "encodings/base64_encode.h"

#include <cstdint>
#include <cstring>

#include "encodings/base64_alphabet.h"

namespace vizizovive {

std::string Base64Encode(const std::string &bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::string Base64Encode(const unsigned char *data, std::size_t length, const BlockKernel &kernel) {
    std::string text(Base64EncodedLength(length), '=');
    WriteBase64(data, length, &text[0], kernel);
    return text;
}

// Whole blocks go through the kernel, the groups it leaves through the alphabet, and the last
// one or two bytes make a padded group.
void WriteBase64(const unsigned char *data, std::size_t length, char *out,
                 const BlockKernel &kernel) {
    std::size_t i = kernel.encodeBlocks(data, length, out);
    // The count taken is a multiple of three, so out lands on a group boundary: of 20 bytes the
    // portable kernel takes 18, out moves on 24, and two bytes remain for the padded group.
    out += i / 3 * 4;
    for (; i + 3 <= length; i += 3, out += 4) {
        const std::uint32_t group =
            (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        // A group has 24 bits, so the top shift needs no mask.
        out[0] = Base64Alphabet[group >> 18];
        out[1] = Base64Alphabet[(group >> 12) & 63];
        out[2] = Base64Alphabet[(group >> 6) & 63];
        out[3] = Base64Alphabet[group & 63];
    }
    const std::size_t leftover = length - i;
    if (leftover > 0) {
        const unsigned b0 = data[i];
        // A missing byte counts as zero bits: 0x4D alone gives values 19 and 16, hence "TQ==".
        const unsigned b1 = leftover == 2 ? data[i + 1] : 0;
        out[0] = Base64Alphabet[b0 >> 2];
        out[1] = Base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = leftover == 2 ? Base64Alphabet[(b1 & 15) << 2] : '=';
        out[3] = '=';
    }
}

}  // namespace vizizovive
