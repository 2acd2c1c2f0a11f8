#include "conversion/key_lookup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/module_path.h"
#include "platform/test_seams.h"
#include "secrets/host_key.h"

namespace vizizovive {

namespace {

[[noreturn]] void RaiseKeyFileError(const std::string &path,
                                    const platform::SystemReason &problem) {
    const std::string shown = platform::ShownPath(path);
    throw platform::PlatformError("Payload key file \"" + shown + "\": " + problem.text,
                                  problem.error, shown);
}

}  // namespace

// Where a key file is looked for when VIZIZOVIVE_KEY_FILE names none: beside the library, and
// where there is none, in the system's configuration folder (POSIX builds that know one:
// /etc/vizizovive for a library installed under /usr). A path that names nothing is a missing
// file of the place beside the library, which the error then names.
std::string SystemKeyFilePath() {
#ifdef VIZIZOVIVE_SYSTEM_KEY_FOLDER
    return std::string(platform::ActiveSystemKeyFolder(VIZIZOVIVE_SYSTEM_KEY_FOLDER)) + "/" +
           PAYLOAD_KEY_FILE_NAME;
#else
    return std::string();
#endif
}

std::string DefaultKeyFilePath() {
    const std::string beside = platform::ModuleFolder() + PAYLOAD_KEY_FILE_NAME;
    const std::string system = SystemKeyFilePath();
    if (!system.empty() && !platform::EntryExists(beside.c_str()) &&
        platform::EntryExists(system.c_str())) {
        return system;
    }
    return beside;
}

std::string KeyFilePath() {
    const char *configured = std::getenv(PAYLOAD_KEY_FILE_VARIABLE);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    return DefaultKeyFilePath();
}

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
