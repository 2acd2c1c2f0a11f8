#include "secrets/payload_key.h"

#include "secrets/keystream.h"

namespace vizizovive {

PayloadKey::PayloadKey() : bytes(PAYLOAD_KEY_LENGTH), generation(KeySettingGeneration()) {}

PayloadKey::~PayloadKey() = default;

void PayloadKey::Decipher(unsigned char *data, std::size_t length) const {
    BoundKeystream().Apply(data, length, ActiveKernel(), tail.get());
}

void PayloadKey::ShareKeystreamTail(std::size_t reach) const {
    tail = reach >= KEYSTREAM_CACHE_LIMIT + KEYSTREAM_TAIL_LEAST
               ? std::make_unique<KeystreamTail>(reach - KEYSTREAM_CACHE_LIMIT)
               : nullptr;
}

void PayloadKey::DropKeystreamTail() const {
    tail.reset();
}

Keystream &PayloadKey::BoundKeystream() const {
    if (!keystream) {
        // The key bytes must be filled in before this first call; later changes to them do not
        // reach the held keystream.
        keystream = KeystreamFor(bytes.Data(), PAYLOAD_KEY_LENGTH, generation);
    }
    return *keystream;
}

}  // namespace vizizovive
