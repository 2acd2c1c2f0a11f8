// Opening the folder that an output's path names without trusting the folders on the way: a
// user who may write a folder of the path could put a link there, or swap a folder for one,
// and have another user's output made wherever the link leads. The folder is opened part by
// part from a descriptor, and in every folder that users other than the process's may write
// (sticky or not, whatever fs.protected_symlinks says) a link is followed only where it belongs
// to the process's user or to root. Once opened, everything of the output happens relative to
// the one descriptor.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vizizovive::platform {

// Links are followed at most this many times, as the kernel does before it gives ELOOP: on the
// folders of the path and at the output's own name alike.
constexpr int LINK_HOP_LIMIT = 40;

// The rule for a link in folder, for the folders of the path and for the output's own name.
bool MayFollowLink(const struct stat &link, const struct stat &folder);

struct FolderWalk {
    int descriptor = -1;      // the folder, opened O_PATH, or -1
    int error = 0;            // the system's reason when there is no descriptor
    std::string refusedLink;  // or the link that was not followed, as the path gives it
};

// Opens folderText (relative to base, or from the root when it starts with "/"). A path of
// folders alone is opened in one step where the kernel can refuse links itself (openat2).
FolderWalk OpenFolderOfPath(int base, const std::string &folderText);

}  // namespace vizizovive::platform
