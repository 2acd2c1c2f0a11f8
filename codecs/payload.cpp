#include "codecs/payload.h"

#include <cstring>

#include "codecs/base64_decode.h"
#include "codecs/base64_encode.h"
#include "codecs/rc4.h"

namespace vizizovive {

std::optional<std::string> UnwrapPayloadBytes(const char *text, std::size_t length,
                                              const PayloadKey &key) {
    if (length > UINT32_MAX) {
        return std::nullopt;
    }
    const auto textLength = static_cast<std::uint32_t>(length);
    std::uint32_t size = 0;
    DecodeBase64(text, textLength, nullptr, &size);
    if (size == 0) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    auto *buffer = reinterpret_cast<unsigned char *>(&bytes[0]);
    DecodeBase64(text, textLength, buffer, &size);

    // Each unwrap deciphers under its own copy of the key, wiped before it returns.
    unsigned char localKey[PAYLOAD_KEY_LENGTH];
    std::memcpy(localKey, key.Bytes(), PAYLOAD_KEY_LENGTH);
    Rc4Transform(buffer, bytes.size(), localKey, PAYLOAD_KEY_LENGTH);
    WipeSecret(localKey, sizeof localKey);
    return bytes;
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
    Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(), key, keyLength);
    return Base64Encode(plain);
}

}  // namespace vizizovive
