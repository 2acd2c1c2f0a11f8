// vizizovive: the conversion for operators, and the producer's side for tests and examples.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "VIZizoVive.h"
#include "VIZizoVive_version.h"
#include "conversion/command_face.h"
#include "tools/command_lookup.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/text_conversion.h"

namespace {

using namespace vizizovive::tools;

// The subcommand that a parse error belongs to: the last one named on the command line.
const CLI::App *CommandOf(const CLI::App &app, int argc, char **argv) {
    const CLI::App *found = nullptr;
    // The loop ends at the first argument that FindCommand recognises, so a later file name that
    // equals a command's name changes nothing.
    for (int i = 1; i < argc && found == nullptr; ++i) {
        found = FindCommand(app, argv[i]);
    }
    return found;
}

std::string UsageLine(const CLI::App &app, const CLI::App *command) {
    const std::string help = command != nullptr ? command->help(PROGRAM_NAME) : TopHelp(app);
    const std::string::size_type start = help.find("Usage:");
    if (start == std::string::npos) {
        return std::string();
    }
    // When no newline follows, the count runs past the end and substr stops at the end of the
    // text.
    return help.substr(start, help.find('\n', start) - start);
}

// The words after "--", which ends the options: each of them is a file name.
std::vector<std::string> WordsAfterOptionsEnd(int argc, char **argv) {
    std::vector<std::string> words;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        // Tested before the flag is updated, so the first "--" is left out while a second one is
        // kept as a word: "a -- b -- c" gives "b", "--" and "c".
        if (ended) {
            words.emplace_back(argv[i]);
        }
        ended = ended || std::string(argv[i]) == "--";
    }
    return words;
}

// Words on the command line that name no command or option of the command, with what was
// probably meant.
std::string UnexpectedWords(const CLI::App &app, const CLI::App *command,
                            const CLI::ExtrasError &error, int argc, char **argv) {
    std::string message = error.what();
    const std::vector<std::string> afterEnd = WordsAfterOptionsEnd(argc, argv);
    // CLI11 lists the words after the colon of its message. Without a colon, npos + 1 wraps to 0
    // and the whole message is searched.
    const std::string listed = message.substr(message.find(':') + 1);
    std::istringstream words(listed);
    std::string word;
    while (words >> word) {
        const bool option = word.rfind("-", 0) == 0;
        // This comes before the search for a near name: an option after "--" may be spelled
        // correctly, and a suggestion would then only repeat it.
        if (option && std::find(afterEnd.begin(), afterEnd.end(), word) != afterEnd.end()) {
            return "'" + word + "' comes after '--', which ends the options: every word after " +
                   "it is a file name (give the options before '--')";
        }
        if (!option && command == nullptr) {
            return NotACommand(app, word);
        }
        // Only the part before an equals sign is compared, so "--kye=FILE" is looked up as
        // "--kye". A word that is no option gets no suggestion here, and the loop goes on to the
        // next word.
        const std::string nearest = option
                                        ? Nearest(word.substr(0, word.find('=')),
                                                  OptionNames(command != nullptr ? *command : app))
                                        : std::string();
        if (!nearest.empty()) {
            return "unknown option '" + word + "'" + DidYouMean(nearest);
        }
    }
    return message;
}

// The first word names the command: anything else is answered before CLI11, which would only
// say that a command is required.
std::string UnknownFirstWord(const CLI::App &app, int argc, char **argv) {
    // An empty answer means that there is nothing to object to. A command line without words is
    // left to the parse, and main words the RequiredError that comes of it.
    if (argc < 2) {
        return std::string();
    }
    const std::string word = argv[1];
    if (word.rfind("-", 0) == 0) {
        const std::vector<std::string> known = {"-h", "--help", "--help-all", "--version"};
        if (std::find(known.begin(), known.end(), word) != known.end()) {
            return std::string();
        }
        return "unknown option '" + word + "'" + DidYouMean(Nearest(word, known));
    }
    return FindCommand(app, word) != nullptr ? std::string() : NotACommand(app, word);
}

// Searches the raw arguments, because an error has to come out as JSON even when the parse stopped
// before it reached the flag. An exact match at any position counts.
bool WantsJson(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--json") {
            return true;
        }
    }
    return false;
}

// Reports one error and hands the status back for main to return. The JSON form goes to standard
// output and carries neither where nor usage; the plain form goes to standard error and adds the
// help hint only when a usage text is given. helpCommand brings its own leading blank, so " batch"
// gives "help batch".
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
    // CLI11 writes into this string and runs the callback during the parse, after this function
    // has returned, so the callback shares ownership of it. app and exitStatus are held by
    // reference and must outlive the parse.
    auto topic = std::make_shared<std::string>();
    CLI::App *help = app.add_subcommand("help", "Show the help of the command or of COMMAND.");
    help->add_option("COMMAND", *topic, "a command");
    help->callback([&app, topic, &exitStatus] {
        if (topic->empty()) {
            std::cout << TopHelp(app);
        } else if (const CLI::App *command = FindCommand(app, *topic)) {
            std::cout << command->help(PROGRAM_NAME);
        } else {
            throw UsageError(NotACommand(app, *topic));
        }
        exitStatus = 0;
    });
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app("vizizovive: converts electronic-seal records into B-style merge data",
                 PROGRAM_NAME);
    // The command's version, and the library's that is loaded (another where the system's
    // library was updated apart from the command).
    app.set_version_flag("--version", std::string(PROGRAM_NAME) + " " + VIZIZOVIVE_VERSION_TEXT +
                                          " (library " + KTVersion() + ")");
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
        return Fail(json, where, UnexpectedWords(app, command, error, argc, argv), 2,
                    UsageLine(app, command), helpCommand);
    } catch (const CLI::RequiredError &error) {
        const std::string message = command == nullptr && app.get_subcommands().empty()
                                        ? "a command is required"
                                        : std::string(error.what());
        return Fail(json, where, message, 2, UsageLine(app, command), helpCommand);
    } catch (const CLI::ParseError &error) {
        return Fail(json, where, error.what(), 2, UsageLine(app, command), helpCommand);
    } catch (const UsageError &error) {
        return Fail(json, where, error.what(), 2, UsageLine(app, command), helpCommand);
    } catch (const RefusedError &error) {
        return Fail(json, where, error.what(), 2);
    } catch (const CommandError &error) {
        return Fail(json, where, error.what(), 1);
    } catch (const vizizovive::face::FaceError &error) {
        return Fail(json, where, error.what(), 1);
    }
    return exitStatus;
}
