#include "secrets/payload.h"

#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "secrets/keystream.h"
#include "secrets/rc4.h"
#include "secrets/wipe.h"

namespace vizizovive {

Status UnwrapPayload(std::string_view text, const PayloadKey &key, std::string &bytes) {
    const Status decoded = DecodeStrictBase64Into(text, bytes);
    if (!decoded.Ok()) {
        return decoded;
    }
    key.Decipher(reinterpret_cast<unsigned char *>(&bytes[0]), bytes.size());
    return {};
}

Status UnwrapPayloadInPlace(char *text, std::size_t length, const PayloadKey &key,
                            std::size_t &bytesLength) {
    const Status decoded = DecodeStrictBase64InPlace(text, length, bytesLength);
    if (!decoded.Ok()) {
        return decoded;
    }
    auto *const bytes = reinterpret_cast<unsigned char *>(text);
    key.Decipher(bytes, bytesLength);
    // The rest of the text, past the bytes it became.
    WipeSecret(bytes + bytesLength, length - bytesLength);
    return {};
}

Status UnwrapPayloadInPlace(std::string &text, const PayloadKey &key) {
    std::size_t bytesLength = 0;
    const Status unwrapped = UnwrapPayloadInPlace(&text[0], text.size(), key, bytesLength);
    if (unwrapped.Ok()) {
        text.resize(bytesLength);
    }
    return unwrapped;
}

std::string WrapPayload(std::string plain, const unsigned char *key, std::size_t keyLength) {
    Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(), key, keyLength);
    return Base64Encode(plain);
}

}  // namespace vizizovive
