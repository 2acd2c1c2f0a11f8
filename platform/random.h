// Unpredictable bits from the system, for names that another user must not guess.
#pragma once

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace vizizovive::platform {

// Fills bytes with random bits; refused when the system gives none.
Status FillRandom(unsigned char *bytes, std::size_t count);

// count lower-case hexadecimal digits of random bits; raises a PlatformError when the system
// gives none.
std::string RandomHexDigits(std::size_t count);

}  // namespace vizizovive::platform
