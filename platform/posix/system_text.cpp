#include "platform/system_text.h"

#include <cstring>

namespace vizizovive::platform {

std::size_t SystemTextAsUtf8(const char *text, std::size_t length, char *out, std::size_t room) {
    const std::size_t copied = length < room ? length : room;
    std::memcpy(out, text, copied);
    return copied;
}

}  // namespace vizizovive::platform
