#include "tools/key_option.h"

#include <cstdlib>

#include "tools/commands.h"

namespace vizizovive::tools {

void CommandKey::AddOption(CLI::App &command) {
    command.add_option("--key", option,
                       "payload key file of 360 bytes (default: the file that "
                       "$VIZIZOVIVE_KEY_FILE names, else /etc/vizizovive/VIZizoVive.key)");
}

CommandKey::Source CommandKey::Find() const {
    if (!option.empty()) {
        return {option, "from --key"};
    }
    const char *variable = std::getenv(face::KeyFileVariable());
    if (variable != nullptr && *variable != '\0') {
        return {variable, "from VIZIZOVIVE_KEY_FILE"};
    }
    return {face::SystemKeyFile(), "the system's key file"};
}

std::string CommandKey::Path() const {
    return Find().path;
}

void CommandKey::Load(face::Key &key) const {
    const Source source = Find();
    const std::string &path = source.path;
    if (path.empty()) {
        throw UsageError(
            "no payload key: give --key FILE, set VIZIZOVIVE_KEY_FILE, or put the "
            "key in /etc/vizizovive/VIZizoVive.key");
    }
    // The library's own reading of a key file, so the command holds it to the same rule.
    try {
        key.ReadFile(path);
    } catch (const face::FaceError &error) {
        throw CommandError(std::string(error.what()) + " (" + source.origin + ")");
    }
}

void CommandKey::UseForConversions() const {
    face::Key key;
    Load(key);
    key.UseForConversions();
}

}  // namespace vizizovive::tools
