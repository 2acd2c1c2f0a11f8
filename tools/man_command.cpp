// vizizovive man: manual pages in roff, made from the same option tables and texts that --help
// prints, so the two never disagree; and vizizovive completion: the bash completion script,
// made from the same tables. The build writes both for installation.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "VIZizoVive_version.h"
#include "tools/command_lookup.h"
#include "tools/commands.h"
#include "tools/host_system.h"

namespace vizizovive::tools {

namespace {

// Text as roff shows it: backslashes and hyphens escaped, and a line that starts with a dot or
// an apostrophe kept from being read as a request.
std::string Roff(const std::string &text) {
    std::string out;
    // The text is taken to start a line even where the caller puts it in the middle of one; the
    // extra escape prints nothing there.
    bool lineStart = true;
    for (const char c : text) {
        // The escape has no width and hides the dot from roff's request parser: ".txt" is written
        // as "\&.txt" and shows as ".txt".
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        // A bare hyphen may be set as a typographic one, which a shell does not take for an
        // option, so "--key" becomes "\-\-key". Each source character is translated once, so the
        // backslashes added here are not escaped again.
        out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
        lineStart = c == '\n';
    }
    return out;
}

// The footer's paragraphs, filled by roff; an indented line (a row of the table of fields) is
// an indented paragraph of its own.
std::string RoffParagraphs(const std::string &text) {
    std::ostringstream out;
    std::istringstream lines(text);
    std::string line;
    std::string paragraph;
    // Writes the gathered paragraph, if there is one, and starts afresh. Whatever ends a paragraph
    // calls it: an indented row, an empty line and the end of the text. Several empty lines in a
    // row therefore make no empty paragraphs.
    const auto flush = [&] {
        if (!paragraph.empty()) {
            out << ".PP\n" << Roff(paragraph) << "\n";
        }
        paragraph.clear();
    };
    while (std::getline(lines, line)) {
        if (line.rfind("  ", 0) == 0) {
            // The text before the row goes out first; otherwise it would be joined to the text
            // after the row and appear below it.
            flush();
            out << ".IP \"\" 4\n" << Roff(line.substr(line.find_first_not_of(' '))) << "\n";
        } else if (line.empty()) {
            flush();
        } else {
            // Lines of one paragraph are joined with a single blank, as roff breaks lines to the
            // reader's width itself: "one" and "two" on two lines become "one two".
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    // The last paragraph need not be followed by an empty line, so it is written here.
    flush();
    return out.str();
}

// What the exit statuses of each command mean.
struct ExitStatus {
    // Text and not a number, because one row can stand for two statuses, as "130, 143" does.
    const char *status;
    const char *meaning;
};

// Picks the rows by the command's name. A name without rows of its own gets the general ones at
// the end, and so does the empty name that ManPage passes for the page of the whole program.
// Unlike the options, these rows are written by hand, so a command whose exit statuses change
// needs its rows changed here as well.
std::vector<ExitStatus> ExitStatuses(const std::string &command) {
    if (command == "convert") {
        return {{"0", "the conversion gave result 0"},
                {"1", "it gave another result, or a file could not be read or written"},
                {"2", "a usage error, or an output that is one of the files read"},
                {"130, 143", "interrupted by SIGINT or SIGTERM (after the conversion finished)"}};
    }
    if (command == "batch") {
        return {{"0", "every input converted, or was kept by --skip-existing"},
                {"1",
                 "some input failed, 20 in a row failed for one cause, or there were no "
                 "inputs"},
                {"2",
                 "a usage error, an output that is an input, or an output folder that "
                 "cannot be made or written; nothing was converted"},
                {"130, 143", "interrupted by SIGINT or SIGTERM"}};
    }
    if (command == "open") {
        return {{"0", "nothing in the record would stop the conversion"},
                {"1", "something would, or the input cannot be read"},
                {"2", "a usage error"}};
    }
    return {{"0", "success"},
            {"1", "a file could not be read or written, or its content is refused"},
            {"2", "a usage error, or an output that is one of the files read"}};
}

// Writes a tagged paragraph for each option and positional, in the order in which they were
// declared: the names in bold, the type of the value in italics, and the help text below.
std::string OptionsSection(const CLI::App &command) {
    std::ostringstream out;
    for (const CLI::Option *option : command.get_options()) {
        // The two arguments ask for the positional name and for all the option names, which CLI11
        // joins with commas, as in "-q,--quiet".
        out << ".TP\n\\fB" << Roff(option->get_name(true, true)) << "\\fR";
        // A flag takes no value, and a positional's name already stands for its value, so neither
        // is followed by a type.
        if (option->get_items_expected_max() > 0 && option->nonpositional()) {
            out << " \\fI" << Roff(option->get_type_name()) << "\\fR";
        }
        out << "\n" << Roff(option->get_description()) << "\n";
    }
    return out.str();
}

// Returns plain shell text, not roff: ManPage escapes it and sets it between .nf and .fi, so the
// line breaks and indents written here are kept on the page. Commands without examples of their
// own, and the empty name of the top page, get the last pair.
std::string ExamplesOf(const std::string &command) {
    if (command == "convert") {
        return "vizizovive convert record.txt merge-data.txt --key seal.key\n"
               "vizizovive convert - - --key seal.key < record.txt > merge-data.txt";
    }
    if (command == "batch") {
        return "vizizovive batch records -o merged --key seal.key\n"
               "vizizovive batch records -o merged --skip-existing\n"
               "find records -name '*.txt' -print0 |\n"
               "    vizizovive batch --list - -0 -o merged";
    }
    if (command == "show") {
        return "vizizovive show merge-data.txt\n"
               "vizizovive show merge-data.txt --json | jq .sealname";
    }
    if (command == "open") {
        return "vizizovive open record.txt --key seal.key\n"
               "vizizovive open record.txt --json > fields.json";
    }
    if (command == "seal") {
        return "vizizovive seal --fields fields.json --image seal.gif \\\n"
               "    --signature sig.bin -o record.txt --key seal.key";
    }
    return "vizizovive convert record.txt merge-data.txt --key seal.key\n"
           "vizizovive help batch";
}

std::string ManPage(const CLI::App &app, const CLI::App *command) {
    const std::string name = command != nullptr ? command->get_name() : "";
    const std::string pageName =
        command != nullptr ? std::string(PROGRAM_NAME) + "-" + name : PROGRAM_NAME;
    std::string description = command != nullptr ? command->get_description() : "";
    if (command == nullptr) {
        description = app.get_description().substr(std::string(PROGRAM_NAME).size() + 2);
    }
    std::ostringstream page;
    // The title is the page's name as man(1) looks it up, unescaped.
    page << ".TH " << pageName << " 1 \"\" \"" << PROGRAM_NAME << " " << VIZIZOVIVE_VERSION_TEXT
         << "\" \"User Commands\"\n"
         << ".SH NAME\n"
         << Roff(pageName) << " \\- " << Roff(description) << "\n"
         << ".SH SYNOPSIS\n"
         << "\\fB" << PROGRAM_NAME << "\\fR" << (command != nullptr ? " " + Roff(name) : "")
         << (command != nullptr ? " [\\fIOPTIONS\\fR]" : " \\fICOMMAND\\fR [\\fIOPTIONS\\fR]");
    if (command != nullptr) {
        for (const CLI::Option *option : command->get_options()) {
            if (!option->nonpositional()) {
                page << " " << (option->get_required() ? "" : "[") << "\\fI"
                     << Roff(option->get_name()) << "\\fR" << (option->get_required() ? "" : "]");
            }
        }
    }
    page << "\n.SH DESCRIPTION\n";
    if (command != nullptr) {
        page << RoffParagraphs(command->get_footer());
        page << ".SH OPTIONS\n" << OptionsSection(*command);
    } else {
        page << ".PP\nConverts electronic-seal records into B-style merge data, one at a time or "
                "in batches, shows what a record or an output holds, and makes records as a "
                "producer does. Each command has a page of its own.\n.SH COMMANDS\n";
        for (const CLI::App *sub : app.get_subcommands({})) {
            page << ".TP\n\\fB" << Roff(sub->get_name()) << "\\fR\n"
                 << Roff(sub->get_description()) << "\n";
        }
    }
    page << ".SH EXIT STATUS\n";
    for (const ExitStatus &status : ExitStatuses(name)) {
        page << ".TP\n" << status.status << "\n" << Roff(status.meaning) << "\n";
    }
    page << ".SH ENVIRONMENT\n"
         << ".TP\nVIZIZOVIVE_KEY_FILE\nThe payload key file when \\-\\-key is not given: 360 "
            "bytes, a regular file that no one but its owner may write (mode 0600 or 0644), "
            "owned by the user or root; without either, /etc/vizizovive/VIZizoVive.key.\n"
         << ".TP\nTMPDIR\nThe folder below which the seal picture passes through a private "
            "workspace (default /tmp).\n"
         << ".TP\nVIZIZOVIVE_TRACE\nWith the value stderr, the library's trace lines go to "
            "standard error.\n"
         << ".TP\nTERM\nWith the value dumb, batch draws no progress bar.\n"
         << ".SH FILES\n"
         << ".TP\n\\fIVIZizoVive.key\\fR\nThe key file beside the library, which hosts that set "
            "no key use; the command reads only \\-\\-key or VIZIZOVIVE_KEY_FILE.\n"
         << ".TP\n\\fI$TMPDIR/vzv\\-work\\-*\\fR\nThe picture workspace of a running process "
            "(mode 0700), removed when it ends.\n"
         << ".SH EXAMPLES\n.nf\n"
         << Roff(ExamplesOf(name)) << "\n.fi\n"
         << ".SH SEE ALSO\n"
         << (command != nullptr ? "\\fB" + std::string(PROGRAM_NAME) + "\\fR(1)\n"
                                : std::string("\\fBvizizovive\\-convert\\fR(1), "
                                              "\\fBvizizovive\\-batch\\fR(1), "
                                              "\\fBvizizovive\\-show\\fR(1), "
                                              "\\fBvizizovive\\-open\\fR(1), "
                                              "\\fBvizizovive\\-seal\\fR(1)\n"));
    return page.str();
}

// The words a command takes: its long and short option names.
std::string OptionWords(const CLI::App &command) {
    std::string words;
    for (const CLI::Option *option : command.get_options()) {
        // A positional has no name that is typed on the command line, so there is no word to offer
        // for it.
        if (!option->nonpositional()) {
            continue;
        }
        // The names come as one text joined with commas, so "-q,--quiet" is split into the two
        // words "-q" and "--quiet".
        std::istringstream names(option->get_name(false, true));
        std::string name;
        while (std::getline(names, name, ',')) {
            words += (words.empty() ? "" : " ") + name;
        }
    }
    return words;
}

// A bash completion function: commands for the first word and after help and man, a command's
// options after it, the values of the options that take a few, file names otherwise.
std::string BashCompletion(const CLI::App &app) {
    std::ostringstream script;
    std::string commands;
    for (const CLI::App *command : app.get_subcommands({})) {
        commands += (commands.empty() ? "" : " ") + command->get_name();
    }
    script << "# bash completion for " << PROGRAM_NAME << " " << VIZIZOVIVE_VERSION_TEXT
           << "; made by '" << PROGRAM_NAME << " completion'\n"
           << "_vizizovive() {\n"
           << "    local current=${COMP_WORDS[COMP_CWORD]}\n"
           << "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           << "        COMPREPLY=($(compgen -W \"" << commands << " --help --version\" -- "
           << "\"$current\"))\n"
           << "        return\n"
           << "    fi\n"
           << "    local previous=${COMP_WORDS[COMP_CWORD-1]}\n"
           << "    case $previous in\n"
           << "        --progress) COMPREPLY=($(compgen -W \"auto bar lines none\" -- "
           << "\"$current\")); return ;;\n"
           << "        --code-page) COMPREPLY=($(compgen -W \"936 932 949 950 1252\" -- "
           << "\"$current\")); return ;;\n"
           << "        --shard) COMPREPLY=($(compgen -W \"auto auto/\" -- \"$current\")); "
           << "return ;;\n"
           << "    esac\n"
           << "    if [ \"$COMP_CWORD\" -eq 2 ] && { [ \"${COMP_WORDS[1]}\" = help ] || "
           << "[ \"${COMP_WORDS[1]}\" = man ]; }; then\n"
           << "        COMPREPLY=($(compgen -W \"" << commands << "\" -- \"$current\"))\n"
           << "        return\n"
           << "    fi\n"
           << "    local options\n"
           << "    case ${COMP_WORDS[1]} in\n";
    for (const CLI::App *command : app.get_subcommands({})) {
        script << "        " << command->get_name() << ") options=\"" << OptionWords(*command)
               << "\" ;;\n";
    }
    script << "    esac\n"
           << "    if [[ $current == -* ]]; then\n"
           << "        COMPREPLY=($(compgen -W \"$options\" -- \"$current\"))\n"
           << "    else\n"
           << "        COMPREPLY=($(compgen -f -- \"$current\"))\n"
           << "    fi\n"
           << "}\n"
           << "complete -o filenames -F _vizizovive " << PROGRAM_NAME << "\n";
    return script.str();
}

// On a terminal the page goes through man(1), which formats it and pages it; into a pipe or a
// file it is the roff source, for man -l or for installing.
void ShowManPage(const std::string &roff) {
    if (!host::PageThroughMan(roff)) {
        std::cout << roff;
    }
}

}  // namespace

void AddManCommand(CLI::App &app, int &exitStatus) {
    auto topic = std::make_shared<std::string>();
    CLI::App *man = app.add_subcommand("man",
                                       "Print the manual page of the command or of "
                                       "COMMAND, in roff (as man(1) reads it).");
    man->add_option("COMMAND", *topic, "a command");
    man->callback([&app, topic, &exitStatus] {
        const CLI::App *command = topic->empty() ? nullptr : FindCommand(app, *topic);
        if (!topic->empty() && command == nullptr) {
            throw UsageError(NotACommand(app, *topic));
        }
        ShowManPage(ManPage(app, command));
        exitStatus = 0;
    });
    CLI::App *completion =
        app.add_subcommand("completion",
                           "Print the bash completion script of the command (bash_completion "
                           "loads it from share/bash-completion/completions/vizizovive).");
    completion->callback([&app, &exitStatus] {
        std::cout << BashCompletion(app);
        exitStatus = 0;
    });
}

}  // namespace vizizovive::tools
