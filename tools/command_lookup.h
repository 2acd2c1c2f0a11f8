// Finding the command a word names, and what was probably meant when it names none.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace vizizovive::tools {

// The help of the command itself, whatever subcommand was parsed.
std::string TopHelp(const CLI::App &app);

// The subcommand called name, or null.
const CLI::App *FindCommand(const CLI::App &app, const std::string &name);

// "'WORD' is not a vizizovive command", with the nearest command when there is one.
std::string NotACommand(const CLI::App &app, const std::string &word);

// The known word nearest to word, when it is near enough to be what was meant; else empty.
std::string Nearest(const std::string &word, const std::vector<std::string> &known);

// "; did you mean 'NEAREST'?", or nothing for an empty nearest.
std::string DidYouMean(const std::string &nearest);

// The long option names of a command, with their dashes.
std::vector<std::string> OptionNames(const CLI::App &command);

}  // namespace vizizovive::tools
