// Payloads: plain bytes enciphered with RC4 under the payload key, then written as base64.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "secrets/payload_key.h"

namespace vizizovive {

// The unwrapped bytes of the whole base64 text (zero bytes included) into bytes, whose memory
// it uses (what bytes held is overwritten, not first cleared), deciphered under key through
// the key's kept keystream. Refused where the text leaves strict base64, or at its end when it
// decodes to no byte; bytes is empty then. Every caller of the library unwraps through this.
Status UnwrapPayload(std::string_view text, const PayloadKey &key, std::string &bytes);

// The same for a text that is not needed afterwards, in its own memory: the text becomes its
// unwrapped bytes, and what the text held past them is wiped. After a refusal the text holds
// nothing deciphered, but no longer the text.
Status UnwrapPayloadInPlace(std::string &text, const PayloadKey &key);
// The same over the length bytes at text, which may lie inside a longer string (a record's
// field): bytesLength is the bytes they became, at text.
Status UnwrapPayloadInPlace(char *text, std::size_t length, const PayloadKey &key,
                            std::size_t &bytesLength);

// The producer's side: plain enciphered under the key (of any length; RC4 uses up to 256 of its
// bytes), as one line of base64.
std::string WrapPayload(std::string plain, const unsigned char *key, std::size_t keyLength);

}  // namespace vizizovive
