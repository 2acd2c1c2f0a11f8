#include "tools/files.h"

#include <sys/stat.h>

#include "conversion/command_face.h"
#include "tools/commands.h"

namespace vizizovive::tools {

std::string ReadBytes(const std::string &path, const std::string &what) {
    try {
        return face::ReadFileBytes(path, what);
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

std::string ReadInputText(const std::string &path) {
    try {
        return face::ReadInputText(path, "input file");
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    try {
        face::WriteFileWhole(path, bytes);
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

bool SameFile(const std::string &first, const std::string &second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace vizizovive::tools
