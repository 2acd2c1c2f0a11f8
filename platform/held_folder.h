// A folder that files are made, read and deleted in by name, so that its path is not walked
// again for each of them. On POSIX it is held by a descriptor, trusted only while it still
// refers to the folder it was opened as: a host may close descriptors it does not know of, and
// the number may then name something of the host's. On Windows nothing is held, and the files
// are reached by their whole paths, as they are wherever nothing is held.
#pragma once

#include <string>

namespace vizizovive::platform {

class HeldFolder {
  public:
    HeldFolder() = default;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    ~HeldFolder() { Release(); }

    // Holds the folder at path unless what is held is still it; holds nothing when it cannot
    // be opened.
    void Renew(const std::string &path);
    // Lets go of what is held; a descriptor that no longer refers to the folder is not closed,
    // since it is no longer this object's.
    void Release();
    // The descriptor that names are opened relative to, or -1 when nothing is held.
    int Descriptor() const { return descriptor; }

  private:
    int descriptor = -1;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

}  // namespace vizizovive::platform
