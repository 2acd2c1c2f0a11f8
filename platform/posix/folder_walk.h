// Opening the folder that an output's path names without trusting the folders on the way: a
// user who may write a folder of the path could put a link there, or swap a folder for one,
// and have another user's output made wherever the link leads. The folder is opened part by
// part from a descriptor, and a link is followed only as fs.protected_symlinks would follow it
// in a sticky folder, in every folder that users other than the process's may write (sticky or
// not, whatever the settings): where the link belongs to the folder's owner or to the process's
// user. Once opened, everything of the output happens relative to the one descriptor.
#pragma once

#include <string>

namespace vizizovive::platform {

struct FolderWalk {
    int descriptor = -1;      // the folder, opened O_PATH, or -1
    int error = 0;            // the system's reason when there is no descriptor
    std::string refusedLink;  // or the link that was not followed, as the path gives it
};

// Opens folderText (relative to base, or from the root when it starts with "/"). A path of
// folders alone is opened in one step where the kernel can refuse links itself (openat2).
FolderWalk OpenFolderOfPath(int base, const std::string &folderText);

}  // namespace vizizovive::platform
