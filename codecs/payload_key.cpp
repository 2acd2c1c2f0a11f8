#include "codecs/payload_key.h"

#include <cstring>

namespace vizizovive {

void WipeSecret(void *data, std::size_t length) {
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = 0;
    }
}

PayloadKey::PayloadKey() {
    std::memset(bytes, 0, sizeof bytes);
}

PayloadKey::~PayloadKey() {
    WipeSecret(bytes, sizeof bytes);
}

}  // namespace vizizovive
