/*
 * Unwrapping decodes base64 into the caller's buffer and then deciphers it there in place;
 * wrapping runs the two steps in reverse, RC4 first and base64 second.
 */
#include "secrets/payload.h"

#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "secrets/keystream.h"
#include "secrets/rc4.h"

namespace vizizovive {

Status UnwrapPayload(std::string_view text, const PayloadKey &key, std::string &bytes) {
    const Status decoded = DecodeStrictBase64Into(text, bytes);
    if (!decoded.Ok()) {
        return decoded;
    }
    // Reached only after a successful decode, so refused text never causes a keystream to be
    // looked up or built.
    key.BoundKeystream().Apply(reinterpret_cast<unsigned char *>(&bytes[0]), bytes.size());
    return {};
}

std::string WrapPayload(std::string plain, const unsigned char *key, std::size_t keyLength) {
    Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(), key, keyLength);
    return Base64Encode(plain);
}

}  // namespace vizizovive
