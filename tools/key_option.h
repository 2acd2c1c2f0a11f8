// The one key rule of every command: --key when given, else the file that VIZIZOVIVE_KEY_FILE
// names. Neither is a usage error. The key is read and checked here, once, before any input.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "conversion/command_face.h"

namespace vizizovive::tools {

class CommandKey {
  public:
    // Adds --key to a command.
    void AddOption(CLI::App &command);
    // Reads the key file into key; a CommandError names the file, where it came from and why.
    void Load(face::Key &key) const;
    // Loads the key and makes it the host's key for the conversions that follow.
    void UseForConversions() const;
    // The key file that Load reads: --key, else what VIZIZOVIVE_KEY_FILE names ("" for neither).
    std::string Path() const;

  private:
    // The key file and where it came from ("from --key", ...); "" for none.
    struct Source {
        std::string path;
        const char *origin;
    };
    Source Find() const;

    std::string option;
};

}  // namespace vizizovive::tools
