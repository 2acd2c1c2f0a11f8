// The inputs of vizizovive batch: what the options name, each with its output (whose checks are
// tools/batch_outputs.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/files.h"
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
    bool nullSeparated = false;  // --null: the list's paths end in NUL bytes, not lines
    bool skipExisting = false;
    bool requireCleanPictures = false;
    bool allowSharedOutput = false;  // an output folder that other users may write
    bool followLinks = false;        // links to inputs of other users than this one and root
    bool dryRun = false;
    bool quiet = false;
    bool verbose = false;
    std::string shard;         // --shard: K/N, auto/N or auto; "" for the whole batch
    std::string failuresFile;  // --failures: where every failed input goes, a line each
};

// A job's result before its conversion ran, and for an output kept by --skip-existing.
constexpr int JOB_NOT_CONVERTED = -1;
constexpr int JOB_KEPT = -2;

struct Job {
    std::filesystem::path input;
    std::filesystem::path output;
    int result = JOB_NOT_CONVERTED;  // the conversion's result, or JOB_KEPT
    ResultReport report;
    bool pictureKept = false;  // converted with the seal picture embedded unchanged
};

struct Skipped {
    std::filesystem::path path;
    std::string why;
    bool filtered = false;  // left out by --include or --exclude
};

struct Inputs {
    std::vector<Job> jobs;
    std::vector<Skipped> skipped;
    std::vector<Skipped> unreadable;  // folders of the input tree that could not be listed
    std::size_t otherShards = 0;      // inputs left to the other tasks of --shard
    std::vector<std::string> unmatchedFilters;  // "--exclude 'x'" for each that matched nothing
};

// "path", printable, for messages.
std::string Quoted(const std::filesystem::path &path);

// Every regular file below the folder, in name order. The output folder, when it lies inside,
// is not entered: its files are outputs, not inputs.
Inputs InputsFromFolder(const BatchOptions &options);

// One input path a line (or, with --null, each ending in a NUL byte), from a file or (for "-")
// standard input.
Inputs InputsFromList(const BatchOptions &options);

}  // namespace vizizovive::tools
