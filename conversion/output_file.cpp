#include "conversion/output_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "conversion/scoped_file_removal.h"
#include "platform/file.h"

namespace vizizovive {

namespace {

// Names that are taken are tried again with other bits; so many taken names in a row mean
// something else is wrong.
constexpr int OUTPUT_TEMPORARY_NAME_ATTEMPTS = 64;

std::uint64_t MixBits(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Sixteen hex digits that differ between calls, threads and processes. They need not be
// unpredictable: the file is made with O_EXCL, and a taken name is only tried again.
std::string UniqueDigits() {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const auto thread =
        static_cast<std::uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    const std::uint64_t local = reinterpret_cast<std::uintptr_t>(&counter);
    std::uint64_t bits = MixBits(now ^ MixBits(thread ^ MixBits(local + counter.fetch_add(1))));
    static const char HEX_DIGITS[] = "0123456789abcdef";
    std::string digits(16, '0');
    for (char &digit : digits) {
        digit = HEX_DIGITS[bits & 15];
        bits >>= 4;
    }
    return digits;
}

// A short name of fixed length beside the target, so that an output name up to the file
// system's limit still leaves room for it.
std::string TemporaryNameBeside(const std::string &target) {
    return platform::FolderOfPath(target) + ".vzv" + UniqueDigits() + ".tmp";
}

// Makes a new file beside the target; errors name the host's path.
void CreateTemporaryBeside(const platform::OutputTarget &target, const char *shownPath,
                           std::string &temporary, platform::File &file) {
    // Replacing an existing file: private until it has the former file's permissions.
    const platform::OpenMode mode =
        target.exists ? platform::OpenMode::CreateNewPrivate : platform::OpenMode::CreateNew;
    for (int attempt = 1;; ++attempt) {
        temporary = TemporaryNameBeside(target.path);
        try {
            file.Open(temporary.c_str(), mode, shownPath);
            return;
        } catch (const platform::FileError &error) {
            if (!error.NameTaken() || attempt == OUTPUT_TEMPORARY_NAME_ATTEMPTS) {
                throw;
            }
        }
    }
}

void WriteInPlace(const char *path, const std::string &text) {
    platform::File file;
    file.Open(path, platform::OpenMode::WriteExisting);
    file.Write(text.data(), text.size());
    file.Close();
}

// A new output is written into a file without a name, which takes its name in one step once
// it is whole: one operation on the folder instead of a create and a rename. False, leaving
// nothing, where there are no such files, the name was taken meanwhile, or the system does not
// link it.
bool WriteUnnamedThenLink(const platform::OutputTarget &target, const char *shownPath,
                          const std::string &text) {
    platform::File file;
    if (!file.OpenUnnamed(platform::FolderOfPath(target.path), shownPath)) {
        return false;
    }
    file.Write(text.data(), text.size());
    if (!file.LinkAs(target.path.c_str(), shownPath)) {
        return false;
    }
    try {
        file.Close();
    } catch (const platform::FileError &) {
        // The name is this conversion's own, just made: it goes with the failure.
        platform::DeleteFileAt(target.path.c_str());
        throw;
    }
    return true;
}

}  // namespace

void WriteFileWhole(const char *path, const std::string &text) {
    const platform::OutputTarget target = platform::FindOutputTarget(path);
    if (target.writtenInPlace) {
        WriteInPlace(path, text);
        return;
    }
    if (!target.exists && WriteUnnamedThenLink(target, path, text)) {
        return;
    }
    std::string temporary;
    ScopedFileRemoval removal(temporary);
    platform::File file;
    CreateTemporaryBeside(target, path, temporary, file);
    removal.Arm();
    if (target.exists) {
        file.CopyPermissionsFrom(target);
    }
    file.Write(text.data(), text.size());
    file.Close();
    platform::MoveFileReplacing(temporary.c_str(), target.path.c_str(), path);
    removal.Disarm();
}

}  // namespace vizizovive
