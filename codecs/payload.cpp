/*
 * Unwraps base64 text into plain bytes and wraps plain bytes back into text. UnwrapPayload hands
 * its text to UnwrapPayloadBytes, which relies on UnwrapPayloadInto; there decoding and
 * deciphering share one buffer. WrapPayload runs the steps in the opposite order, and the same
 * cipher serves both ways because RC4 XORs data with its keystream.
 */
#include "codecs/payload.h"

#include <cstring>

#include "codecs/base64_decode.h"
#include "codecs/base64_encode.h"
#include "codecs/keystream.h"
#include "codecs/rc4.h"

namespace vizizovive {

std::optional<std::string> UnwrapPayloadBytes(const char *text, std::size_t length,
                                              const PayloadKey &key) {
    std::string bytes;
    if (!UnwrapPayloadInto(text, length, key, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// The text is decoded once into room for its longest reading, and deciphered through the key's
// kept keystream.
bool UnwrapPayloadInto(const char *text, std::size_t length, const PayloadKey &key,
                       std::string &bytes) {
    // The decoder takes a 32-bit length, so the cast below would cut a longer one down and decode
    // a mere prefix.
    if (length > UINT32_MAX) {
        bytes.clear();
        return false;
    }
    bytes.resize(Base64DecodedBound(length));
    auto *buffer = reinterpret_cast<unsigned char *>(&bytes[0]);
    const std::uint32_t size = DecodeStrictBase64(reinterpret_cast<const unsigned char *>(text),
                                                  static_cast<std::uint32_t>(length), buffer,
                                                  static_cast<std::uint32_t>(bytes.size()));
    // The room was an upper bound: "QUI=" reserves 3 bytes but decodes to 2, so the string is cut
    // to 2. A failed decode cuts it to empty.
    bytes.resize(size);
    if (size == 0) {
        return false;
    }
    key.BoundKeystream().Apply(buffer, size);
    return true;
}

int UnwrapPayload(const char *text, unsigned char **out, std::uint32_t *outLength,
                  const PayloadKey &key) {
    std::optional<std::string> bytes = UnwrapPayloadBytes(text, std::strlen(text), key);
    if (!bytes) {
        *outLength = 0;
        return 0;
    }
    PayloadBuffer buffer(new unsigned char[bytes->size()]);
    std::memcpy(buffer.get(), bytes->data(), bytes->size());
    *outLength = static_cast<std::uint32_t>(bytes->size());
    *out = buffer.release();
    return 1;
}

std::string WrapPayload(std::string plain, const unsigned char *key, std::size_t keyLength) {
    // plain is this function's own copy, so enciphering it in place leaves the caller's string
    // alone.
    Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(), key, keyLength);
    return Base64Encode(plain);
}

}  // namespace vizizovive
