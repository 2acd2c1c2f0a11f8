// Deletes a file that this conversion created when the scope ends, whichever way it ends.
#pragma once

#include <string>

#include "platform/file.h"

namespace vizizovive {

class ScopedFileRemoval {
  public:
    // The path is kept by reference: it must outlive the object.
    explicit ScopedFileRemoval(const std::string &path) : path_(path) {}
    ScopedFileRemoval(const ScopedFileRemoval &) = delete;
    ScopedFileRemoval &operator=(const ScopedFileRemoval &) = delete;
    ~ScopedFileRemoval() { RemoveNow(); }

    // Called once the file exists: it is ours to delete from then on. It allocates nothing, so
    // a file once made is never left behind for want of memory.
    void Arm() noexcept { armed_ = true; }
    // The file has been moved into place and is no longer ours.
    void Disarm() noexcept { armed_ = false; }
    // Deletes the file now; a failed deletion goes unnoticed.
    void RemoveNow() noexcept {
        if (armed_) {
            platform::DeleteFileAt(path_.c_str());
            armed_ = false;
        }
    }

  private:
    const std::string &path_;
    bool armed_ = false;
};

}  // namespace vizizovive
