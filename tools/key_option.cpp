#include "tools/key_option.h"

#include <cstdlib>

#include "tools/commands.h"

namespace vizizovive::tools {

void CommandKey::AddOption(CLI::App &command) {
    command.add_option("--key", option,
                       "payload key file of 360 bytes (default: the file that "
                       "$VIZIZOVIVE_KEY_FILE names, else /etc/vizizovive/VIZizoVive.key)");
}

std::string CommandKey::Path() const {
    if (!option.empty()) {
        return option;
    }
    const char *variable = std::getenv(face::KeyFileVariable());
    if (variable != nullptr && *variable != '\0') {
        return variable;
    }
    return face::SystemKeyFile();
}

void CommandKey::Load(face::Key &key) const {
    const bool fromOption = !option.empty();
    const char *variable = std::getenv(face::KeyFileVariable());
    const bool fromVariable = !fromOption && variable != nullptr && *variable != '\0';
    const std::string path = Path();
    if (path.empty()) {
        throw UsageError(
            "no payload key: give --key FILE, set VIZIZOVIVE_KEY_FILE, or put the "
            "key in /etc/vizizovive/VIZizoVive.key");
    }
    // The library's own reading of a key file, so the command holds it to the same rule.
    try {
        key.ReadFile(path);
    } catch (const face::FaceError &error) {
        throw CommandError(std::string(error.what()) + (fromOption ? " (from --key)"
                                                        : fromVariable
                                                            ? " (from VIZIZOVIVE_KEY_FILE)"
                                                            : " (the system's key file)"));
    }
}

void CommandKey::UseForConversions() const {
    face::Key key;
    Load(key);
    key.UseForConversions();
}

}  // namespace vizizovive::tools
