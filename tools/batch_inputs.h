// The inputs of vizizovive batch: what the options name, and each input's output, checked
// before anything is converted.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/key_option.h"
#include "tools/result_report.h"

namespace vizizovive::tools {

struct BatchOptions {
    std::string folder;
    std::string listFile;
    std::string outputFolder;
    CommandKey key;
    unsigned jobs = 0;
    int codePage = 0;
    std::string progress = "auto";
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    bool json = false;
};

struct Job {
    std::filesystem::path input;
    std::filesystem::path output;
    int result = -1;  // -1: not converted (the batch was interrupted first)
    ResultReport report;
};

struct Skipped {
    std::filesystem::path path;
    std::string why;
};

struct Inputs {
    std::vector<Job> jobs;
    std::vector<Skipped> skipped;
};

// "path", printable, for messages.
std::string Quoted(const std::filesystem::path &path);

// Every regular file below the folder, in name order. The output folder, when it lies inside,
// is not entered: its files are outputs, not inputs.
Inputs InputsFromFolder(const BatchOptions &options);

// One input path a line, from a file or (for "-") standard input.
Inputs InputsFromList(const BatchOptions &options);

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs);

// No output may be an input, by any name or link.
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs,
                                const std::filesystem::path &outputFolder);

}  // namespace vizizovive::tools
