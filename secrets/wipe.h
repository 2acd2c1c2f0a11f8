// Overwriting memory that held secret bytes, in a way the compiler does not drop. Its own file,
// so that HandWriteDll, which holds the deciphered picture, wipes by the same rule.
#pragma once

#include <cstddef>

namespace vizizovive {

void WipeSecret(void *data, std::size_t length);

}  // namespace vizizovive
