/*
 * Ties a key to the setting's generation at construction and finds its keystream on first use.
 */
#include "secrets/payload_key.h"

#include "secrets/keystream.h"

namespace vizizovive {

PayloadKey::PayloadKey() : bytes(PAYLOAD_KEY_LENGTH), generation(KeySettingGeneration()) {}

PayloadKey::~PayloadKey() = default;

Keystream &PayloadKey::BoundKeystream() const {
    if (!keystream) {
        // The key bytes must be filled in before this first call; later changes to them do not
        // reach the held keystream.
        keystream = KeystreamFor(bytes.Data(), PAYLOAD_KEY_LENGTH, generation);
    }
    return *keystream;
}

}  // namespace vizizovive
