// The output is written to a new file beside the target and moved over it once it is whole;
// Windows has no files without a name.
#include "platform/output_file.h"

#include <windows.h>

#include "platform/file.h"
#include "platform/random.h"
#include "platform/scoped_file_removal.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_error.h"

namespace vizizovive::platform {

namespace {

// Names that are taken are tried again with other bits; so many taken names in a row mean
// something else is wrong.
constexpr int OUTPUT_TEMPORARY_NAME_ATTEMPTS = 64;
constexpr std::size_t OUTPUT_TEMPORARY_DIGITS = 16;

// What lies at the output path.
struct OutputTarget {
    bool exists = false;
    // Something other than a disk file (NUL, CON, a pipe): written into, never replaced.
    bool writtenInPlace = false;
};

// A former disk file is opened for writing (without truncating it) before anything is made,
// so that one the process may not write (read-only, or denied by its rights) is refused as an
// open for writing refuses it, and stays as it was.
OutputTarget FindOutputTarget(const char *path) {
    OutputTarget found;
    const std::wstring widePath = WidePath(path);
    HANDLE handle =
        CreateFileW(widePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return found;
    }
    found.exists = true;
    found.writtenInPlace = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    if (found.writtenInPlace) {
        return found;
    }
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DWORD refusal = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0;
        if (refusal == 0) {
            HANDLE writable = CreateFileW(widePath.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            refusal = writable == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED
                          ? ERROR_ACCESS_DENIED
                          : 0;
            if (writable != INVALID_HANDLE_VALUE) {
                CloseHandle(writable);
            }
        }
        if (refusal != 0) {
            throw FileError(FileOperation::Create, path, ReasonOf(static_cast<int>(refusal)));
        }
    }
    return found;
}

// A short name of fixed length beside the target, so that an output name up to the file
// system's limit still leaves room for it.
std::string TemporaryNameBeside(const char *target) {
    return FolderOfPath(target) + ".vzv" + RandomHexDigits(OUTPUT_TEMPORARY_DIGITS) + ".tmp";
}

// Makes a new file beside the target; errors name the folder and the target.
void CreateTemporaryBeside(const char *target, std::string &temporary, File &file) {
    for (int attempt = 1;; ++attempt) {
        temporary = TemporaryNameBeside(target);
        try {
            file.Open(temporary.c_str(), OpenMode::CreateNew);
            return;
        } catch (const FileError &error) {
            if (!error.NameTaken() || attempt == OUTPUT_TEMPORARY_NAME_ATTEMPTS) {
                const std::string folder = FolderOfPath(target);
                RaiseTemporaryFileError(folder.empty() ? "." : folder, target, error.Why());
            }
        }
    }
}

void WritePiece(void *context, const char *piece, std::size_t length) {
    static_cast<File *>(context)->Write(piece, length);
}

void WriteAll(File &file, const OutputText &text) {
    text.GivePieces(WritePiece, &file);
}

void WriteInPlace(const char *path, const OutputText &text) {
    File file;
    file.Open(path, OpenMode::WriteExisting);
    WriteAll(file, text);
    file.Close();
}

}  // namespace

void WriteFileWhole(const char *path, const OutputText &text) {
    const OutputTarget target = FindOutputTarget(path);
    if (target.writtenInPlace) {
        WriteInPlace(path, text);
        return;
    }
    std::string temporary;
    ScopedFileRemoval removal(temporary);
    File file;
    CreateTemporaryBeside(path, temporary, file);
    removal.Arm();
    // The content is the output's: a failure to write it names the output.
    try {
        WriteAll(file, text);
    } catch (const FileError &error) {
        throw FileError(FileOperation::Write, path, error.Why());
    }
    file.Close();
    MoveFileReplacing(temporary.c_str(), path, path);
    removal.Disarm();
}

}  // namespace vizizovive::platform
