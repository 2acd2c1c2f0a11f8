#include "codecs/payload.h"

#include <cstring>

#include "codecs/rc4.h"
#include "platform/base64_decode.h"

namespace vizizovive {

int UnwrapPayload(const char *text, unsigned char **out, std::uint32_t *outLength,
                  const PayloadKey &key) {
    std::size_t count = std::strlen(text);
    if (count > UINT32_MAX) {
        return 0;
    }
    auto textLength = static_cast<std::uint32_t>(count);
    *outLength = 0;
    platform::DecodeBase64(text, textLength, nullptr, outLength);
    if (*outLength == 0) {
        return 0;
    }
    PayloadBuffer buffer(new unsigned char[*outLength]);
    platform::DecodeBase64(text, textLength, buffer.get(), outLength);

    // Each unwrap deciphers under its own copy of the key, wiped before it returns.
    unsigned char localKey[PAYLOAD_KEY_LENGTH];
    std::memcpy(localKey, key.Bytes(), PAYLOAD_KEY_LENGTH);
    Rc4Transform(buffer.get(), *outLength, localKey, PAYLOAD_KEY_LENGTH);
    WipeSecret(localKey, sizeof localKey);

    *out = buffer.release();
    return 1;
}

}  // namespace vizizovive
