#include "conversion/key_lookup.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "codecs/keystream.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/module_path.h"

namespace vizizovive {

namespace {

struct HostKey {
    std::mutex lock;
    bool isSet = false;
    unsigned char bytes[PAYLOAD_KEY_LENGTH];
};

HostKey &TheHostKey() {
    static HostKey hostKey;
    return hostKey;
}

bool CopyHostKey(PayloadKey &key) {
    HostKey &host = TheHostKey();
    std::lock_guard<std::mutex> guard(host.lock);
    if (host.isSet) {
        std::memcpy(key.MutableBytes(), host.bytes, PAYLOAD_KEY_LENGTH);
    }
    return host.isSet;
}

std::string KeyFilePath() {
    const char *configured = std::getenv(PAYLOAD_KEY_FILE_VARIABLE);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    return platform::ModuleFolder() + PAYLOAD_KEY_FILE_NAME;
}

[[noreturn]] void RaiseKeyFileError(const std::string &path, const std::string &problem) {
    throw platform::PlatformError("Payload key file \"" + path + "\": " + problem);
}

}  // namespace

void ReadPayloadKeyFile(const std::string &path, PayloadKey &key) {
    platform::File file;
    std::uint64_t length = 0;
    try {
        file.Open(path.c_str(), platform::OpenMode::ReadShared);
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

bool SetHostPayloadKey(const unsigned char *key, int length) {
    if (key == nullptr || length != static_cast<int>(PAYLOAD_KEY_LENGTH)) {
        return false;
    }
    HostKey &host = TheHostKey();
    std::lock_guard<std::mutex> guard(host.lock);
    std::memcpy(host.bytes, key, PAYLOAD_KEY_LENGTH);
    host.isSet = true;
    ForgetKeystream();
    return true;
}

void ForgetHostPayloadKey() {
    HostKey &host = TheHostKey();
    std::lock_guard<std::mutex> guard(host.lock);
    WipeSecret(host.bytes, PAYLOAD_KEY_LENGTH);
    host.isSet = false;
    ForgetKeystream();
}

}  // namespace vizizovive
