#include "tools/commands.h"

namespace vizizovive::tools {

// One meaning for every subcommand, so that a script's -q and an operator's -v do the same
// whatever they follow.
void AddQuietAndVerbose(CLI::App &command, bool &quiet, bool &verbose, const std::string &inFull) {
    command.add_flag("-q,--quiet", quiet,
                     "print only warnings and errors (data asked for, such as --json or an "
                     "output on standard output, still comes)");
    command.add_flag("-v,--verbose", verbose, "print in full: " + inFull);
}

}  // namespace vizizovive::tools
