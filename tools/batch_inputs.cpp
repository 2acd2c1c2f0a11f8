#include "tools/batch_inputs.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>

#include "tools/commands.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

std::string Quoted(const fs::path &path) {
    return "\"" + Printable(path.string()) + "\"";
}

namespace {

// A glob with a "/" matches the path below the input folder, one without matches the name.
bool Matches(const std::vector<std::string> &globs, const fs::path &relative) {
    for (const std::string &glob : globs) {
        const std::string subject = glob.find('/') != std::string::npos
                                        ? relative.generic_string()
                                        : relative.filename().string();
        if (::fnmatch(glob.c_str(), subject.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the filters let an input through; why not, when they do not.
bool PassesFilters(const BatchOptions &options, const fs::path &relative, std::string &why) {
    if (!options.include.empty() && !Matches(options.include, relative)) {
        why = "matches no --include";
        return false;
    }
    if (Matches(options.exclude, relative)) {
        why = "matches --exclude";
        return false;
    }
    return true;
}

void RequireFolder(const fs::path &folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw CommandError("input folder " + Quoted(folder) + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw CommandError("input folder " + Quoted(folder) + " is not a folder");
    }
}

// The order of fs::path's comparison, name by name, for paths made by one folder walk (no
// empty or dot names): as strings with the separator below every other byte, which needs no
// splitting into names.
bool InPathOrder(const fs::path &a, const fs::path &b) {
    const std::string &x = a.native();
    const std::string &y = b.native();
    const std::size_t common = std::min(x.size(), y.size());
    const auto differ = std::mismatch(x.begin(), x.begin() + common, y.begin());
    if (differ.first == x.begin() + common) {
        return x.size() < y.size();
    }
    const auto rank = [](char c) {
        return c == '/' ? -1 : static_cast<int>(static_cast<unsigned char>(c));
    };
    return rank(*differ.first) < rank(*differ.second);
}

}  // namespace

// Every regular file below the folder, in name order. The output folder, when it lies inside,
// is not entered: its files are outputs, not inputs.
Inputs InputsFromFolder(const BatchOptions &options) {
    const fs::path folder(options.folder);
    const fs::path outputFolder(options.outputFolder);
    RequireFolder(folder);
    Inputs inputs;
    struct Found {
        fs::path input;
        fs::path relative;
    };
    std::vector<Found> found;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry &entry = *walk;
        const fs::path relative = entry.path().lexically_relative(folder);
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            if (fs::equivalent(entry.path(), outputFolder, ignored)) {
                walk.disable_recursion_pending();
                inputs.skipped.push_back({entry.path(), "the output folder"});
            }
            continue;
        }
        std::string why;
        if (entry.is_symlink(ignored) && !fs::exists(entry.path(), ignored)) {
            inputs.skipped.push_back({entry.path(), "a symbolic link to nothing"});
        } else if (entry.is_directory(ignored)) {
            inputs.skipped.push_back({entry.path(), "a symbolic link to a folder, not followed"});
        } else if (!entry.is_regular_file(ignored)) {
            inputs.skipped.push_back({entry.path(), "not a regular file"});
        } else if (!PassesFilters(options, relative, why)) {
            inputs.skipped.push_back({entry.path(), why});
        } else {
            found.push_back({entry.path(), relative});
        }
    }
    if (error) {
        throw CommandError("input folder " + Quoted(folder) + ": " + error.message());
    }
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return InPathOrder(a.input, b.input); });
    inputs.jobs.reserve(found.size());
    for (Found &input : found) {
        inputs.jobs.push_back({std::move(input.input), outputFolder / input.relative, -1, {}});
    }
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
    std::string line;
    for (std::size_t number = 1; std::getline(*in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const fs::path input(line);
        const fs::path output = ListedOutput(input, options.outputFolder, number);
        std::string why;
        if (PassesFilters(options, input.is_absolute() ? input.filename() : input, why)) {
            inputs.jobs.push_back({input, output, -1, {}});
        } else {
            inputs.skipped.push_back({input, why});
        }
    }
    if (in->bad()) {
        throw CommandError("list file " + Quoted(options.listFile) + ": " + std::strerror(errno));
    }
    return inputs;
}

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs) {
    std::map<std::string, const Job *> byOutput;
    for (const Job &job : jobs) {
        const auto [other, fresh] = byOutput.emplace(job.output.lexically_normal().string(), &job);
        if (!fresh) {
            throw UsageError("the inputs " + Quoted(other->second->input) + " and " +
                             Quoted(job.input) + " would both write " + Quoted(job.output) +
                             "; nothing was converted");
        }
    }
}

// No output may be an input, by any name or link. Only outputs that exist can be, and every
// output lies below the output folder, so a new output folder needs no look at the inputs.
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs, const fs::path &outputFolder) {
    struct stat status {};
    if (::stat(outputFolder.c_str(), &status) != 0) {
        return;
    }
    std::map<std::pair<dev_t, ino_t>, const Job *> existingOutputs;
    for (const Job &job : jobs) {
        if (::stat(job.output.c_str(), &status) == 0) {
            existingOutputs.emplace(std::make_pair(status.st_dev, status.st_ino), &job);
        }
    }
    if (existingOutputs.empty()) {
        return;
    }
    for (const Job &job : jobs) {
        if (::stat(job.input.c_str(), &status) != 0) {
            continue;
        }
        const auto found = existingOutputs.find({status.st_dev, status.st_ino});
        if (found != existingOutputs.end()) {
            throw UsageError("the output " + Quoted(found->second->output) +
                             " is an input file; nothing was converted (choose an output "
                             "folder outside the inputs)");
        }
    }
}

}  // namespace vizizovive::tools
