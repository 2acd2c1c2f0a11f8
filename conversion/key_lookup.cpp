#include "conversion/key_lookup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/module_path.h"
#include "secrets/host_key.h"

namespace vizizovive {

namespace {

std::string KeyFilePath() {
    const char *configured = std::getenv(PAYLOAD_KEY_FILE_VARIABLE);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    return platform::ModuleFolder() + PAYLOAD_KEY_FILE_NAME;
}

[[noreturn]] void RaiseKeyFileError(const std::string &path,
                                    const platform::SystemReason &problem) {
    const std::string shown = platform::ShownPath(path);
    throw platform::PlatformError("Payload key file \"" + shown + "\": " + problem.text,
                                  problem.error, shown);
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
        RaiseKeyFileError(path, error.Why());
    }
    if (length != PAYLOAD_KEY_LENGTH) {
        WipeSecret(key.MutableBytes(), PAYLOAD_KEY_LENGTH);
        RaiseKeyFileError(path, "holds " + std::to_string(length) + " bytes; a key file holds " +
                                    std::to_string(PAYLOAD_KEY_LENGTH));
    }
}

void LoadPayloadKey(PayloadKey &key) {
    if (!CopyHostPayloadKey(key)) {
        ReadPayloadKeyFile(KeyFilePath(), key);
    }
}

}  // namespace vizizovive
