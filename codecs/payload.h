// Payloads: plain bytes enciphered with RC4 under the payload key, then written as base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "codecs/payload_key.h"

namespace vizizovive {

// The unwrapped bytes of the base64 text (length bytes; it ends there, zero bytes included),
// deciphered under key; nothing when the text decodes to no bytes. Every caller of the library
// unwraps through this. Running out of memory raises std::bad_alloc.
std::optional<std::string> UnwrapPayloadBytes(const char *text, std::size_t length,
                                              const PayloadKey &key);
// The same into bytes, whose memory it uses (what bytes held is overwritten, not first
// cleared); false (bytes empty) when there is nothing.
bool UnwrapPayloadInto(const char *text, std::size_t length, const PayloadKey &key,
                       std::string &bytes);

// Owns a buffer that UnwrapPayload handed out.
using PayloadBuffer = std::unique_ptr<unsigned char[]>;

// The same in the form of a C interface. Decodes the zero-terminated base64 text and deciphers
// it under key. On success returns 1 and stores a new buffer of exactly the decoded length (no
// terminating zero) in *out, which the caller releases with delete[]. Text that decodes to
// nothing returns 0 and leaves *out as it was. Running out of memory raises std::bad_alloc.
int UnwrapPayload(const char *text, unsigned char **out, std::uint32_t *outLength,
                  const PayloadKey &key);

// The producer's side: plain enciphered under the key (of any length; RC4 uses up to 256 of its
// bytes), as one line of base64.
std::string WrapPayload(std::string plain, const unsigned char *key, std::size_t keyLength);

}  // namespace vizizovive
