// What a conversion leaves outside its buffers: the stack below the exported function's frame,
// where its frames kept locals, and where the dynamic linker's lazy binding (of libstdc++, the
// C library or giflib, whatever this library's own binding) saves all vector registers at each
// first call, while they hold the record's plain text; and the vector registers themselves,
// which a later lazy binding or signal in the host would save on its stack in turn.
#pragma once

#include <cstddef>

namespace vizizovive {

// How deep below the exported function's frame the stack is wiped: a conversion reaches about
// 4.4 KB below it, 5.3 KB when it fails with an exception; three times that, and no more, since
// a host's thread may have a small stack.
constexpr std::size_t WIPED_STACK_DEPTH = 16 * 1024;

// Wipes WIPED_STACK_DEPTH bytes of stack below the caller's frame, then the vector registers
// (those of AVX-512 too, which memcpy uses and vzeroall leaves). Called by each exported
// conversion as it returns.
void WipeConversionLeftovers();

}  // namespace vizizovive
