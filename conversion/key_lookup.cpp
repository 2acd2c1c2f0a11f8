#include "conversion/key_lookup.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "codecs/keystream.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/lock.h"
#include "platform/module_path.h"

namespace vizizovive {

namespace {

// The host's key, in locked memory while it is set and nowhere once it is dropped.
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

bool CopyHostKey(PayloadKey &key) {
    HostKey &host = TheHostKey();
    std::lock_guard<platform::Lock> guard(host.lock);
    if (host.bytes) {
        std::memcpy(key.MutableBytes(), host.bytes->Data(), PAYLOAD_KEY_LENGTH);
    }
    return host.bytes != nullptr;
}

std::string KeyFilePath() {
    const char *configured = std::getenv(PAYLOAD_KEY_FILE_VARIABLE);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    return platform::ModuleFolder() + PAYLOAD_KEY_FILE_NAME;
}

[[noreturn]] void RaiseKeyFileError(const std::string &path, const std::string &problem) {
    throw platform::PlatformError("Payload key file \"" + platform::ShownPath(path) +
                                  "\": " + problem);
}

}  // namespace

void ReadPayloadKeyFile(const std::string &path, PayloadKey &key) {
    platform::File file;
    std::uint64_t length = 0;
    try {
        file.Open(path.c_str(), platform::OpenMode::ReadShared);
        const std::string refusal = file.SecretFileRefusal();
        if (!refusal.empty()) {
            RaiseKeyFileError(path, refusal);
        }
        length = file.GetLength();
        if (length == PAYLOAD_KEY_LENGTH) {
            length = file.Read(key.MutableBytes(), PAYLOAD_KEY_LENGTH);
        }
        file.Close();
    } catch (const platform::FileError &error) {
        WipeSecret(key.MutableBytes(), PAYLOAD_KEY_LENGTH);
        RaiseKeyFileError(path, error.Reason());
    }
    if (length != PAYLOAD_KEY_LENGTH) {
        WipeSecret(key.MutableBytes(), PAYLOAD_KEY_LENGTH);
        RaiseKeyFileError(path, "holds " + std::to_string(length) + " bytes; a key file holds " +
                                    std::to_string(PAYLOAD_KEY_LENGTH));
    }
}

void LoadPayloadKey(PayloadKey &key) {
    if (!CopyHostKey(key)) {
        ReadPayloadKeyFile(KeyFilePath(), key);
    }
}

namespace {

// The host's key becomes replacement (none: dropped); the former one is wiped as it goes, after
// the lock, and the keystreams of the former setting are no longer kept.
void ReplaceHostKey(std::unique_ptr<SecretBytes> replacement) {
    HostKey &host = TheHostKey();
    std::lock_guard<platform::Lock> guard(host.lock);
    host.bytes.swap(replacement);
    KeySettingChanged();
}

}  // namespace

bool SetHostPayloadKey(const unsigned char *key, int length) {
    if (key == nullptr && length == 0) {
        ForgetHostPayloadKey();
        return true;
    }
    if (key == nullptr || length != static_cast<int>(PAYLOAD_KEY_LENGTH)) {
        return false;
    }
    auto replacement = std::make_unique<SecretBytes>(PAYLOAD_KEY_LENGTH);
    std::memcpy(replacement->Data(), key, PAYLOAD_KEY_LENGTH);
    ReplaceHostKey(std::move(replacement));
    return true;
}

void ForgetHostPayloadKey() {
    ReplaceHostKey(nullptr);
}

}  // namespace vizizovive
