// vizizovive: the conversion for operators, and the producer's side for tests and examples.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "VIZizoVive_version.h"
#include "tools/commands.h"
#include "tools/tool_support.h"

namespace {

using namespace vizizovive::tools;

// The edit distance of two words, for "did you mean".
std::size_t EditDistance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known word nearest to word, when it is near enough to be what was meant.
std::string Nearest(const std::string &word, const std::vector<std::string> &known) {
    std::string best;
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

std::vector<std::string> CommandNames(const CLI::App &app) {
    std::vector<std::string> names;
    for (const CLI::App *command : app.get_subcommands({})) {
        names.push_back(command->get_name());
    }
    return names;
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

// The subcommand that a parse error belongs to: the last one named on the command line.
const CLI::App *CommandOf(const CLI::App &app, int argc, char **argv) {
    const CLI::App *found = nullptr;
    for (int i = 1; i < argc && found == nullptr; ++i) {
        for (const CLI::App *command : app.get_subcommands({})) {
            if (command->get_name() == argv[i]) {
                found = command;
            }
        }
    }
    return found;
}

std::string UsageLine(const CLI::App &app, const CLI::App *command) {
    const std::string help = command != nullptr ? command->help(PROGRAM_NAME) : app.help();
    const std::string::size_type start = help.find("Usage:");
    if (start == std::string::npos) {
        return std::string();
    }
    return help.substr(start, help.find('\n', start) - start);
}

// Words on the command line that name no command or option of the command, with what was
// probably meant.
std::string UnexpectedWords(const CLI::App &app, const CLI::App *command,
                            const CLI::ExtrasError &error) {
    std::string message = error.what();
    const std::string listed = message.substr(message.find(':') + 1);
    std::istringstream words(listed);
    std::string word;
    while (words >> word) {
        const bool option = word.rfind("-", 0) == 0;
        const std::string nearest =
            option ? Nearest(word.substr(0, word.find('=')),
                             OptionNames(command != nullptr ? *command : app))
                   : (command == nullptr ? Nearest(word, CommandNames(app)) : "");
        if (!option && command == nullptr) {
            return "'" + word + "' is not a " + PROGRAM_NAME + " command" +
                   (nearest.empty() ? "" : "; did you mean '" + nearest + "'?");
        }
        if (!nearest.empty()) {
            return "unknown " + std::string(option ? "option" : "argument") + " '" + word +
                   "'; did you mean '" + nearest + "'?";
        }
    }
    return message;
}

// The first word names the command: anything else is answered before CLI11, which would only
// say that a command is required.
std::string UnknownFirstWord(const CLI::App &app, int argc, char **argv) {
    if (argc < 2) {
        return std::string();
    }
    const std::string word = argv[1];
    if (word.rfind("-", 0) == 0) {
        const std::vector<std::string> known = {"-h", "--help", "--help-all", "--version"};
        if (std::find(known.begin(), known.end(), word) != known.end()) {
            return std::string();
        }
        const std::string nearest = Nearest(word, known);
        return "unknown option '" + word + "'" +
               (nearest.empty() ? "" : "; did you mean '" + nearest + "'?");
    }
    const std::vector<std::string> commands = CommandNames(app);
    if (std::find(commands.begin(), commands.end(), word) != commands.end()) {
        return std::string();
    }
    const std::string nearest = Nearest(word, commands);
    return "'" + word + "' is not a " + PROGRAM_NAME + " command" +
           (nearest.empty() ? "" : "; did you mean '" + nearest + "'?");
}

bool WantsJson(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--json") {
            return true;
        }
    }
    return false;
}

int Fail(bool json, const std::string &where, const std::string &message, int status,
         const std::string &usage = "", const std::string &helpCommand = "") {
    if (json) {
        PrintJson(nlohmann::ordered_json{{"error", message}, {"exit_status", status}});
        return status;
    }
    std::cerr << where << ": " << message << "\n";
    if (!usage.empty()) {
        std::cerr << usage << "\nRun '" << PROGRAM_NAME << " help" << helpCommand
                  << "' for more.\n";
    }
    return status;
}

// "help" and "help COMMAND" print what --help prints.
void AddHelpCommand(CLI::App &app, int &exitStatus) {
    auto topic = std::make_shared<std::string>();
    CLI::App *help = app.add_subcommand("help", "Show the help of the command or of COMMAND.");
    help->add_option("COMMAND", *topic, "a command");
    help->callback([&app, topic, &exitStatus] {
        if (topic->empty()) {
            std::cout << app.get_formatter()->make_help(&app, PROGRAM_NAME,
                                                        CLI::AppFormatMode::Normal);
            return;
        }
        for (const CLI::App *command : app.get_subcommands({})) {
            if (command->get_name() == *topic) {
                std::cout << command->help(PROGRAM_NAME);
                return;
            }
        }
        const std::string nearest = Nearest(*topic, CommandNames(app));
        throw UsageError("'" + *topic + "' is not a " + PROGRAM_NAME + " command" +
                         (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
        exitStatus = 0;
    });
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app("vizizovive: converts electronic-seal records into B-style merge data",
                 PROGRAM_NAME);
    app.set_version_flag("--version", std::string(PROGRAM_NAME) + " " + VIZIZOVIVE_VERSION_TEXT);
    app.require_subcommand(1);
    int exitStatus = 0;
    AddConvertCommand(app, exitStatus);
    AddBatchCommand(app, exitStatus);
    AddShowCommand(app, exitStatus);
    AddOpenCommand(app, exitStatus);
    AddSealCommand(app, exitStatus);
    AddHelpCommand(app, exitStatus);
    AddManCommand(app, exitStatus);
    const bool json = WantsJson(argc, argv);
    const CLI::App *command = CommandOf(app, argc, argv);
    const std::string where =
        command != nullptr ? std::string(PROGRAM_NAME) + " " + command->get_name() : PROGRAM_NAME;
    const std::string helpCommand = command != nullptr ? " " + command->get_name() : "";
    const std::string unknown = UnknownFirstWord(app, argc, argv);
    if (!unknown.empty()) {
        return Fail(json, where, unknown, 2, UsageLine(app, nullptr), "");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion &version) {
        return app.exit(version);
    } catch (const CLI::ExtrasError &error) {
        return Fail(json, where, UnexpectedWords(app, command, error), 2, UsageLine(app, command),
                    helpCommand);
    } catch (const CLI::RequiredError &error) {
        const std::string message = command == nullptr && app.get_subcommands().empty()
                                        ? "a command is required"
                                        : std::string(error.what());
        return Fail(json, where, message, 2, UsageLine(app, command), helpCommand);
    } catch (const CLI::ParseError &error) {
        return Fail(json, where, error.what(), 2, UsageLine(app, command), helpCommand);
    } catch (const UsageError &error) {
        return Fail(json, where, error.what(), 2, UsageLine(app, command), helpCommand);
    } catch (const CommandError &error) {
        return Fail(json, where, error.what(), 1);
    }
    return exitStatus;
}
