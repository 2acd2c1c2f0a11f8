#include "codecs/base64_encode.h"

namespace vizizovive {

const char Base64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string &bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// The text is sized once (4 characters per started group of 3) and filled in place.
std::string Base64Encode(const unsigned char *data, std::size_t length) {
    std::string text((length + 2) / 3 * 4, '=');
    char *out = &text[0];
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        out[0] = Base64Alphabet[b0 >> 2];
        out[1] = Base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = Base64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out[3] = Base64Alphabet[b2 & 63];
        out += 4;
    }
    std::size_t leftover = length - i;
    if (leftover > 0) {
        unsigned b0 = data[i];
        unsigned b1 = leftover == 2 ? data[i + 1] : 0;
        out[0] = Base64Alphabet[b0 >> 2];
        out[1] = Base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (leftover == 2) {
            out[2] = Base64Alphabet[(b1 & 15) << 2];
        }
    }
    return text;
}

}  // namespace vizizovive
