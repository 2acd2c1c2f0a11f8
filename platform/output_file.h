// Writing an output file whole or not at all, safely in folders that other users share.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive::platform {

// An output's text, made in pieces as it is written: a large record's output is encoded as it
// goes out, and is never whole in memory. Each attempt at the output asks for all of it again.
class OutputText {
  public:
    using PieceSink = void (*)(void *context, const char *piece, std::size_t length);
    // Gives sink every byte of the text, in order, in pieces; what sink raises passes through.
    virtual void GivePieces(PieceSink sink, void *context) const = 0;

  protected:
    ~OutputText() = default;
};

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
void WriteFileWhole(const char *path, const OutputText &text);

// A text that is whole already, given in one piece.
class WholeText final : public OutputText {
  public:
    explicit WholeText(const std::string &whole) : text(whole) {}
    void GivePieces(PieceSink sink, void *context) const override {
        sink(context, text.data(), text.size());
    }

  private:
    const std::string &text;
};

inline void WriteFileWhole(const char *path, const std::string &text) {
    WriteFileWhole(path, WholeText(text));
}

}  // namespace vizizovive::platform
