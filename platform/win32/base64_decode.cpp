/*
 * Decodes base64 into the caller's buffer through the Windows CryptoAPI.
 */
#include "platform/base64_decode.h"

#include <windows.h>
#include <wincrypt.h>

namespace vizizovive::platform {

std::uint32_t SystemDecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                                 std::uint32_t room) {
    // Goes in as the room in out, comes back as the bytes written.
    DWORD length = room;
    if (!CryptStringToBinaryA(text, textLength, CRYPT_STRING_BASE64, out, &length, nullptr,
                              nullptr)) {
        return 0;
    }
    return length;
}

}  // namespace vizizovive::platform
