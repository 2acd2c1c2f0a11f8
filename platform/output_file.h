// Writing an output file whole or not at all, safely in folders that other users share.
#pragma once

#include <string>

namespace vizizovive::platform {

// Writes text to the file at path, raising a PlatformError (naming the output, the temporary
// file beside it, or the folder: whichever failed) and leaving the file at path as it was on
// failure.
//
// A regular file is replaced whole: the text goes into a new file beside it, which takes its
// place once complete and keeps its permission bits (and its group where the process may set
// it, never its owner: the new file is the process's). A former file that the process may not
// write (by its effective ids; read-only on Windows) is refused, as an open for writing is.
// Where no new file can be made beside it (a folder the process cannot write, a file mounted
// on its own), a writable former file is written into in place instead, which is not
// whole-or-nothing. Something that is not a regular file (a device, a pipe) is written into.
//
// Symbolic links at path are followed as the kernel follows them with fs.protected_symlinks,
// and other users' files are treated as with fs.protected_regular, whatever those settings
// are: in a sticky, world-writable folder (/tmp), a link is followed only when it belongs to
// the folder's owner or to the process's user, and another user's file is neither replaced
// nor written.
void WriteFileWhole(const char *path, const std::string &text);

}  // namespace vizizovive::platform
