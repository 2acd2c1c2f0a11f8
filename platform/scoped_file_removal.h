// Deletes a file that its owner created when the scope ends, whichever way it ends.
#pragma once

#include <string>

#include "platform/file.h"

namespace vizizovive::platform {

class ScopedFileRemoval {
  public:
    // The path, and the folder and name, are kept by reference: they must outlive the object.
    explicit ScopedFileRemoval(const std::string &path) : removedPath(path) {}
    // A file by its name in a held folder, and by its whole path.
    ScopedFileRemoval(const HeldFolder &folder, const std::string &name, const std::string &path)
        : removedPath(path), folder(&folder), name(&name) {}
    ScopedFileRemoval(const ScopedFileRemoval &) = delete;
    ScopedFileRemoval &operator=(const ScopedFileRemoval &) = delete;
    ~ScopedFileRemoval() { RemoveNow(); }

    // Called once the file exists: it is ours to delete from then on. It allocates nothing, so
    // a file once made is never left behind for want of memory.
    void Arm() noexcept { armed = true; }
    // The file has been moved into place and is no longer ours.
    void Disarm() noexcept { armed = false; }
    // Deletes the file now, where it can be deleted.
    void RemoveNow() noexcept {
        if (armed) {
            if (folder != nullptr) {
                DeleteFileAt(FolderEntry{*folder, name->c_str(), removedPath.c_str()});
            } else {
                DeleteFileAt(removedPath.c_str());
            }
            armed = false;
        }
    }

  private:
    const std::string &removedPath;
    const HeldFolder *folder = nullptr;
    const std::string *name = nullptr;
    bool armed = false;
};

}  // namespace vizizovive::platform
