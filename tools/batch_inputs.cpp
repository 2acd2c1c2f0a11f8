#include "tools/batch_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>

#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/glob_match.h"
#include "tools/host_system.h"
#include "tools/sealinfo_layout.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

std::string Quoted(const fs::path &path) {
    return "\"" + Printable(path.string()) + "\"";
}

namespace {

// A glob without "/" matches the input's name or the name of a folder it lies in; one with "/"
// (a trailing "/" aside) matches its path below the input folder or the path of a folder it
// lies in. So a folder's name takes the folder and everything below it.
bool GlobMatches(const std::string &glob, const fs::path &relative) {
    const bool byPath = glob.find('/') != std::string::npos;
    std::string pattern = glob;
    while (pattern.size() > 1 && pattern.back() == '/') {
        pattern.pop_back();
    }
    fs::path leading;
    for (const fs::path &name : relative) {
        leading /= name;
        const std::string subject = byPath ? leading.generic_string() : name.string();
        if (GlobMatch(pattern, subject)) {
            return true;
        }
    }
    return false;
}

// The filters, with how many inputs each matched, so that one matching nothing is said.
class Filters {
  public:
    explicit Filters(const BatchOptions &options)
        : include(options.include), exclude(options.exclude) {
        includeHits.assign(include.size(), 0);
        excludeHits.assign(exclude.size(), 0);
    }

    // Whether the filters let an input through; why not, when they do not.
    bool Pass(const std::string &relative, std::string &why) {
        if (include.empty() && exclude.empty()) {
            return true;
        }
        const fs::path names(relative);
        const bool included = include.empty() || Count(include, includeHits, names);
        if (!included) {
            why = "matches no --include";
            return false;
        }
        if (Count(exclude, excludeHits, names)) {
            why = "matches --exclude";
            return false;
        }
        return true;
    }

    std::vector<std::string> Unmatched() const {
        std::vector<std::string> unmatched;
        for (std::size_t i = 0; i < include.size(); ++i) {
            if (includeHits[i] == 0) {
                unmatched.push_back("--include '" + include[i] + "'");
            }
        }
        for (std::size_t i = 0; i < exclude.size(); ++i) {
            if (excludeHits[i] == 0) {
                unmatched.push_back("--exclude '" + exclude[i] + "'");
            }
        }
        return unmatched;
    }

  private:
    static bool Count(const std::vector<std::string> &globs, std::vector<std::size_t> &hits,
                      const fs::path &relative) {
        bool matched = false;
        for (std::size_t i = 0; i < globs.size(); ++i) {
            if (GlobMatches(globs[i], relative)) {
                ++hits[i];
                matched = true;
            }
        }
        return matched;
    }

    const std::vector<std::string> &include;
    const std::vector<std::string> &exclude;
    std::vector<std::size_t> includeHits;
    std::vector<std::size_t> excludeHits;
};

// Whether a link's target can be reached; why not, where it cannot: nothing there, or the
// system's refusal (the kernel's fs.protected_symlinks refuses another user's link in a
// sticky folder that anyone may write, even to root).
bool LeadsSomewhere(const fs::path &link, std::string &why) {
    std::error_code error;
    const fs::file_status target = fs::status(link, error);
    if (target.type() == fs::file_type::not_found) {
        why = "a symbolic link to nothing";
        return false;
    }
    if (error) {
        why = "a symbolic link that cannot be followed: " + error.message();
        return false;
    }
    return true;
}

void RequireFolder(const fs::path &folder) {
    struct stat status {};
    if (::stat(folder.string().c_str(), &status) != 0) {
        throw CommandError("input folder " + Quoted(folder) + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw CommandError("input folder " + Quoted(folder) + " is not a folder");
    }
}

// The order of fs::path's comparison, name by name, for paths made by one folder walk (no
// empty or dot names): as strings with the separator below every other byte, which needs no
// splitting into names.
bool InPathOrder(const std::string &x, const std::string &y) {
    const std::size_t common = std::min(x.size(), y.size());
    const auto differ = std::mismatch(x.begin(), x.begin() + common, y.begin());
    if (differ.first == x.begin() + common) {
        return x.size() < y.size();
    }
    const auto rank = [](char c) {
        return IsPathSeparator(c) ? -1 : static_cast<int>(static_cast<unsigned char>(c));
    };
    return rank(*differ.first) < rank(*differ.second);
}

// An entry's path below the folder that the walk started in: the walk makes each path as the
// folder's path, a separator unless the folder's path ends in one, and the names below it.
std::string RelativeInWalk(const std::string &path, const std::string &folder) {
    std::size_t start = folder.size();
    if (start < path.size() && IsPathSeparator(path[start])) {
        ++start;
    }
    return path.substr(start);
}

// A path's text: on POSIX the path's own bytes, on Windows its ANSI form, which the library
// takes.
#ifdef _WIN32
std::string PathText(const fs::path &path) {
    return path.string();
}
#else
const std::string &PathText(const fs::path &path) {
    return path.native();
}
#endif
}  // namespace

// Every regular file below the folder, in name order. The output folder, when it lies inside,
// is not entered: its files are outputs, not inputs.
Inputs InputsFromFolder(const BatchOptions &options) {
    const fs::path folder(options.folder);
    const fs::path outputFolder(options.outputFolder);
    RequireFolder(folder);
    Inputs inputs;
    Filters filters(options);
    // Kept as strings until they are in order: a walk of thousands of inputs spends most of its
    // time splitting and moving paths otherwise.
    struct Found {
        std::string input;
        std::string relative;
    };
    std::vector<Found> found;
    // Folder by folder, so that one that cannot be listed (another user's, mode 000) is a
    // failure of its own, listed once, and the walk goes on with the others.
    std::vector<fs::path> folders{folder};
    while (!folders.empty()) {
        const fs::path current = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        fs::directory_iterator listing(current, error);
        for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
            const fs::directory_entry &entry = *listing;
            std::error_code ignored;
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                if (fs::equivalent(entry.path(), outputFolder, ignored)) {
                    inputs.skipped.push_back({entry.path(), "the output folder"});
                } else {
                    folders.push_back(entry.path());
                }
                continue;
            }
            std::string why;
            // The listing tells links from files: only a link is looked at for its owner.
            const bool link = entry.is_symlink(ignored);
            if (link && !options.followLinks && host::IsOtherUsersLink(entry.path(), why)) {
                inputs.skipped.push_back({entry.path(), why});
            } else if (link && !LeadsSomewhere(entry.path(), why)) {
                inputs.skipped.push_back({entry.path(), why});
            } else if (entry.is_directory(ignored)) {
                inputs.skipped.push_back(
                    {entry.path(), "a symbolic link to a folder, not followed"});
            } else if (!entry.is_regular_file(ignored)) {
                inputs.skipped.push_back({entry.path(), "not a regular file"});
            } else {
                std::string relative = RelativeInWalk(PathText(entry.path()), PathText(folder));
                if (!filters.Pass(relative, why)) {
                    inputs.skipped.push_back({entry.path(), why, true});
                } else {
                    found.push_back({PathText(entry.path()), std::move(relative)});
                }
            }
        }
        if (error && current == folder) {
            throw CommandError("input folder " + Quoted(folder) + ": " + error.message());
        }
        if (error) {
            inputs.unreadable.push_back(
                {current, "a folder that cannot be read: " + error.message()});
        }
    }
    std::sort(inputs.unreadable.begin(), inputs.unreadable.end(),
              [](const Skipped &a, const Skipped &b) {
                  return InPathOrder(PathText(a.path), PathText(b.path));
              });
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return InPathOrder(a.input, b.input); });
    inputs.jobs.reserve(found.size());
    for (const Found &input : found) {
        inputs.jobs.push_back({input.input, outputFolder / input.relative, JOB_NOT_CONVERTED, {}});
    }
    inputs.unmatchedFilters = filters.Unmatched();
    return inputs;
}

namespace {

// Where a listed input's output goes: its relative path below the output folder, or its name
// alone for an absolute path. A path that climbs out of the output folder is refused.
fs::path ListedOutput(const fs::path &input, const fs::path &outputFolder, std::size_t line) {
    const fs::path relative = input.is_absolute() ? input.filename() : input.lexically_normal();
    if (relative.empty() || *relative.begin() == ".." || relative.filename().empty()) {
        throw UsageError("--list line " + std::to_string(line) + ": " + Quoted(input) +
                         " would write outside the output folder; nothing was converted");
    }
    return outputFolder / relative;
}

}  // namespace

// One input path a line, from a file or (for "-") standard input.
Inputs InputsFromList(const BatchOptions &options) {
    std::ifstream file;
    std::istream *in = &std::cin;
    if (options.listFile != "-") {
        file.open(options.listFile);
        if (!file) {
            throw CommandError("list file " + Quoted(options.listFile) + ": " +
                               std::strerror(errno));
        }
        in = &file;
    }
    Inputs inputs;
    Filters filters(options);
    const char end = options.nullSeparated ? '\0' : '\n';
    std::string line;
    for (std::size_t number = 1; std::getline(*in, line, end); ++number) {
        if (!options.nullSeparated && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (!options.nullSeparated && line.find('\0') != std::string::npos) {
            throw UsageError("--list line " + std::to_string(number) +
                             " holds a NUL byte: a list from find -print0 needs -0 (--null); "
                             "nothing was converted");
        }
        const fs::path input(line);
        const fs::path output = ListedOutput(input, options.outputFolder, number);
        std::string why;
        if (filters.Pass(PathText(input.is_absolute() ? input.filename() : input), why)) {
            inputs.jobs.push_back({input, output, JOB_NOT_CONVERTED, {}});
        } else {
            inputs.skipped.push_back({input, why, true});
        }
    }
    inputs.unmatchedFilters = filters.Unmatched();
    if (in->bad()) {
        throw CommandError("list file " + Quoted(options.listFile) + ": " + std::strerror(errno));
    }
    return inputs;
}

}  // namespace vizizovive::tools
