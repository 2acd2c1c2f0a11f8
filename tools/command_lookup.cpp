/*
 * Looks up the subcommands and options registered with CLI11 and suggests a known word for a
 * mistyped one. NotACommand gathers the command names, Nearest picks one by edit distance, and
 * DidYouMean turns the pick into the end of the message, or into nothing when there is none.
 */
#include "tools/command_lookup.h"

#include <algorithm>

#include "tools/commands.h"

namespace vizizovive::tools {

namespace {

// The edit distance of two words.
std::size_t EditDistance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Before it is overwritten, row[j] belongs to the first i - 1 letters of a; diagonal
            // keeps the old row[j - 1].
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> CommandNames(const CLI::App &app) {
    std::vector<std::string> names;
    // The empty filter asks for every subcommand; without an argument only the parsed ones come
    // back.
    for (const CLI::App *command : app.get_subcommands({})) {
        names.push_back(command->get_name());
    }
    return names;
}

}  // namespace

std::string TopHelp(const CLI::App &app) {
    // App::help would pass on to a parsed subcommand, so the formatter is called directly.
    return app.get_formatter()->make_help(&app, PROGRAM_NAME, CLI::AppFormatMode::Normal);
}

const CLI::App *FindCommand(const CLI::App &app, const std::string &name) {
    for (const CLI::App *command : app.get_subcommands({})) {
        if (command->get_name() == name) {
            return command;
        }
    }
    return nullptr;
}

std::string NotACommand(const CLI::App &app, const std::string &word) {
    return "'" + word + "' is not a " + PROGRAM_NAME + " command" +
           DidYouMean(Nearest(word, CommandNames(app)));
}

std::string Nearest(const std::string &word, const std::vector<std::string> &known) {
    std::string best;
    // Only distances up to 2 count, and the first of equals stays. A prefix of three or more
    // letters counts as 0: "conv" is 3 away from "convert" but still finds it.
    std::size_t bestDistance = 3;
    for (const std::string &candidate : known) {
        const std::size_t distance = EditDistance(word, candidate);
        const bool prefix = word.size() >= 3 && candidate.compare(0, word.size(), word) == 0;
        if (prefix || distance < bestDistance) {
            best = candidate;
            bestDistance = prefix ? 0 : distance;
        }
    }
    return best;
}

std::string DidYouMean(const std::string &nearest) {
    return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

std::vector<std::string> OptionNames(const CLI::App &command) {
    std::vector<std::string> names;
    for (const CLI::Option *option : command.get_options()) {
        for (const std::string &name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    return names;
}

}  // namespace vizizovive::tools
