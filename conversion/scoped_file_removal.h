// Deletes a file that this conversion created when the scope ends, whichever way it ends.
#pragma once

#include <string>

#include "platform/file.h"

namespace vizizovive {

class ScopedFileRemoval {
  public:
    ScopedFileRemoval() = default;
    ScopedFileRemoval(const ScopedFileRemoval &) = delete;
    ScopedFileRemoval &operator=(const ScopedFileRemoval &) = delete;
    ~ScopedFileRemoval() { RemoveNow(); }

    // Called once the file exists: it is ours to delete from then on.
    void Arm(const std::string &path) { path_ = path; }
    // The file has been moved into place and is no longer ours.
    void Disarm() { path_.clear(); }
    // Deletes the file now; a failed deletion goes unnoticed.
    void RemoveNow() {
        if (!path_.empty()) {
            platform::DeleteFileAt(path_.c_str());
            path_.clear();
        }
    }

  private:
    std::string path_;
};

}  // namespace vizizovive
