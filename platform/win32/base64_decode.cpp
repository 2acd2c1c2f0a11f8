#include "platform/base64_decode.h"

#include <windows.h>
#include <wincrypt.h>

#include "platform/base64_strict.h"

namespace vizizovive::platform {

// The text is held to the strict reading first, so that both platforms accept and refuse the
// same texts; the system's decoder then decodes it.
bool DecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                  std::uint32_t *outLength) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const std::uint32_t size = text == nullptr ? 0 : StrictBase64DecodedSize(bytes, textLength);
    if (size == 0 || (out != nullptr && *outLength < size)) {
        *outLength = 0;
        return false;
    }
    DWORD length = out == nullptr ? 0 : *outLength;
    CryptStringToBinaryA(text, textLength, CRYPT_STRING_BASE64, out, &length, nullptr, nullptr);
    *outLength = length;
    return length != 0;
}

}  // namespace vizizovive::platform
