// The inputs of vizizovive batch: what the options name, and each input's output, checked
// before anything is converted.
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

// Whether an existing output is whole merge data (base64 of a sealinfo document), which
// --skip-existing keeps.
bool IsWholeOutput(const std::filesystem::path &output);

// The output folder exists or can be made, and a file can be made in it; else a refusal that
// says why, before any conversion. With dryRun nothing is made.
// allowShared: the folder may belong to another user or be writable by others (whose links and
// files there the conversion still judges name by name); without it such a folder is refused.
void RequireWritableOutputFolder(const std::filesystem::path &folder, bool dryRun,
                                 bool allowShared);

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs);

// No output may be an input, by any name or link.
// The same for the other files the batch reads (the key file, the list).
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs,
                                const std::filesystem::path &outputFolder,
                                const std::vector<NamedFile> &otherReads);

}  // namespace vizizovive::tools
