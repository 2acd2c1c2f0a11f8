// The re-saver's files: the source read whole, the destination replaced whole. One side for
// POSIX, one for Windows.
#pragma once

#include <string>

#include "handwrite/bytes.h"
#include "platform/random.h"

namespace vizizovive::handwrite {

// False when path is not a regular file that can be read to its end.
bool ReadWhole(const char *path, Bytes &bytes);

// A file read from its start in pieces: the budget's walk over a picture's blocks looks at a
// file of any size without holding it whole.
class PictureReader {
  public:
    explicit PictureReader(const char *path);
    ~PictureReader();
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;

    bool IsOpen() const { return opened; }
    // Up to count bytes into out: 0 at the end, or when the file cannot be read.
    std::size_t Read(unsigned char *out, std::size_t count);

  private:
    void *handle = nullptr;  // the descriptor, or the Windows file handle
    bool opened = false;
};

// A partial file's name tried so many times when it is taken.
constexpr int HW_PARTIAL_NAME_ATTEMPTS = 8;

// The name of a partial file beside destination: unpredictable, and made exclusively, so that
// nobody who can see the picture's folder can take it first. A system without random bits
// raises a PlatformError.
inline std::string PartialNameBeside(const char *destination) {
    return std::string(destination) + ".~hw" + vizizovive::platform::RandomHexDigits(16);
}

// Writes bytes to a new file beside destination and moves it over destination; on failure the
// destination is as it was and the new file is gone.
bool ReplaceWhole(const char *destination, const Bytes &bytes);

}  // namespace vizizovive::handwrite
