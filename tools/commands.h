// The subcommands of the vizizovive command.
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>

namespace vizizovive::tools {

// The program's name in usage lines and messages, whatever path started it.
constexpr char PROGRAM_NAME[] = "vizizovive";

// A failure that ends a subcommand with a one-line message and exit status 1.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Arguments that do not fit together, or work that is refused before it starts because it
// would destroy an input: one line and exit status 2, as a parse error.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Work refused before it starts, for a cause outside the command line (an output folder that
// cannot be written): one line and exit status 2, without the usage line.
class RefusedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// -q and -v, the same for every subcommand: -q prints only warnings and errors, -v prints in
// full, which inFull says for the subcommand (nothing shortened, grouped or left out).
void AddQuietAndVerbose(CLI::App &command, bool &quiet, bool &verbose, const std::string &inFull);

// Each adds its subcommand to the application; the subcommand's callback runs the work and
// stores the exit status in exitStatus.
void AddConvertCommand(CLI::App &app, int &exitStatus);
void AddSealCommand(CLI::App &app, int &exitStatus);
void AddShowCommand(CLI::App &app, int &exitStatus);
void AddOpenCommand(CLI::App &app, int &exitStatus);
void AddBatchCommand(CLI::App &app, int &exitStatus);
// "man [COMMAND]": the manual page of the command or a subcommand, in roff, made from the
// same help texts that --help prints.
void AddManCommand(CLI::App &app, int &exitStatus);

}  // namespace vizizovive::tools
