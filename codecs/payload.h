// Payloads: plain bytes enciphered with RC4 under the payload key, then written as base64.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/payload_key.h"

namespace vizizovive {

// Owns a buffer that UnwrapPayload handed out.
using PayloadBuffer = std::unique_ptr<unsigned char[]>;

// Decodes the zero-terminated base64 text and deciphers it under key. On success returns 1 and
// stores a new buffer of exactly the decoded length (no terminating zero) in *out, which the
// caller releases with delete[]. Text that decodes to nothing returns 0 and leaves *out as it
// was. Running out of memory raises std::bad_alloc.
int UnwrapPayload(const char *text, unsigned char **out, std::uint32_t *outLength,
                  const PayloadKey &key);

}  // namespace vizizovive
