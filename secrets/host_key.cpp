#include "secrets/host_key.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/lock.h"
#include "secrets/keystream.h"

namespace vizizovive {

namespace {

struct HostKey {
    HostKey() { (void)TheSecretSlots(); }  // the slots go after the key that lies in them

    platform::Lock lock;
    std::unique_ptr<SecretBytes> bytes;
};

HostKey &TheHostKey() {
    static HostKey hostKey;
    return hostKey;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool hostKeyMadeAtLoad = (TheHostKey(), true);

// The host's key becomes replacement (none: dropped); the former one is wiped as it goes, after
// the lock, and the keystreams of the former setting are no longer kept.
void ReplaceHostKey(std::unique_ptr<SecretBytes> replacement) {
    HostKey &host = TheHostKey();
    std::lock_guard<platform::Lock> guard(host.lock);
    host.bytes.swap(replacement);
    KeySettingChanged();
}

}  // namespace

bool CopyHostPayloadKey(PayloadKey &key) {
    HostKey &host = TheHostKey();
    std::lock_guard<platform::Lock> guard(host.lock);
    if (host.bytes) {
        std::memcpy(key.MutableBytes(), host.bytes->Data(), PAYLOAD_KEY_LENGTH);
    }
    return host.bytes != nullptr;
}

Status SetHostPayloadKey(const unsigned char *key, int length) {
    if (key == nullptr && length == 0) {
        ForgetHostPayloadKey();
        return {};
    }
    if (key == nullptr || length != static_cast<int>(PAYLOAD_KEY_LENGTH)) {
        return {STATUS_REFUSED, "a payload key has 360 bytes", 0};
    }
    auto replacement = std::make_unique<SecretBytes>(PAYLOAD_KEY_LENGTH);
    std::memcpy(replacement->Data(), key, PAYLOAD_KEY_LENGTH);
    ReplaceHostKey(std::move(replacement));
    return {};
}

void ForgetHostPayloadKey() {
    ReplaceHostKey(nullptr);
}

}  // namespace vizizovive
