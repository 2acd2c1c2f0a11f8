// vizizovive man: manual pages in roff, made from the help texts that --help prints, so the
// two never disagree. The build writes them for installation under share/man/man1.
#include <iostream>
#include <sstream>

#include "VIZizoVive_version.h"
#include "tools/command_lookup.h"
#include "tools/commands.h"

namespace vizizovive::tools {

namespace {

// A line of help text as roff shows it: backslashes doubled, and a line that starts with a
// dot or an apostrophe kept from being read as a request.
std::string RoffLine(const std::string &line) {
    std::string out;
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
        out = "\\&";
    }
    for (const char c : line) {
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
    }
    return out;
}

std::string ManPage(const std::string &pageName, const std::string &summary,
                    const std::string &help) {
    std::ostringstream page;
    page << ".TH " << pageName << " 1 \"\" \"" << PROGRAM_NAME << " " << VIZIZOVIVE_VERSION_TEXT
         << "\" \"User Commands\"\n"
         << ".SH NAME\n"
         << pageName << " \\- " << RoffLine(summary) << "\n"
         << ".SH DESCRIPTION\n"
         << ".nf\n";
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        page << RoffLine(line) << "\n";
    }
    page << ".fi\n";
    return page.str();
}

// The first sentence of a description, for the NAME line.
std::string Summary(const std::string &description) {
    const std::string::size_type end = description.find(". ");
    return description.substr(0, end == std::string::npos ? description.size() : end);
}

}  // namespace

void AddManCommand(CLI::App &app, int &exitStatus) {
    auto topic = std::make_shared<std::string>();
    CLI::App *man = app.add_subcommand("man",
                                       "Print the manual page of the command or of "
                                       "COMMAND, in roff (as man(1) reads it).");
    man->add_option("COMMAND", *topic, "a command");
    man->callback([&app, topic, &exitStatus] {
        if (topic->empty()) {
            std::cout << ManPage(PROGRAM_NAME, Summary(app.get_description()), TopHelp(app));
        } else if (const CLI::App *command = FindCommand(app, *topic)) {
            std::cout << ManPage(std::string(PROGRAM_NAME) + "-" + *topic,
                                 Summary(command->get_description()), command->help(PROGRAM_NAME));
        } else {
            throw UsageError(NotACommand(app, *topic));
        }
        exitStatus = 0;
    });
}

}  // namespace vizizovive::tools
