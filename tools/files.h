// The command's own files: read with shared access and written whole or not at all, with
// messages that name the file.
#pragma once

#include <string>

namespace vizizovive::tools {

// A file's bytes, read with shared access; a CommandError names the file (as what, e.g. "input
// file") and the system's reason when it cannot be read.
std::string ReadBytes(const std::string &path, const std::string &what = "file");

// The input file as the conversion reads it: its bytes up to the first zero byte; a
// CommandError as ReadBytes's.
std::string ReadInputText(const std::string &path);

// Writes the file whole or not at all, as the library writes its output; a CommandError names
// it on failure.
void WriteBytes(const std::string &path, const std::string &bytes);

// Whether two paths name one file (the same device and inode, through links); false when
// either does not exist.
bool SameFile(const std::string &first, const std::string &second);

}  // namespace vizizovive::tools
