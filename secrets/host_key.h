// The key that a host sets with KTSetPayloadKey, kept in locked memory while it is set and
// nowhere once it is dropped.
#pragma once

#include "platform/status.h"
#include "secrets/payload_key.h"

namespace vizizovive {

// The host's key becomes key (length PAYLOAD_KEY_LENGTH); a null key of length 0 drops it.
// Refused, the former key kept, for any other pair.
Status SetHostPayloadKey(const unsigned char *key, int length);

// Drops the host's key, so that the key files are consulted again.
void ForgetHostPayloadKey();

// Copies the host's key into key when one is set; whether one was.
bool CopyHostPayloadKey(PayloadKey &key);

}  // namespace vizizovive
