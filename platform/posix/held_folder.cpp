#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vizizovive::platform {

namespace {

struct Look {
    bool ours = false;    // the descriptor still refers to the folder it was opened as
    bool usable = false;  // and the folder was not removed since (it has no links left then)
};

Look LookAt(int descriptor, unsigned long long device, unsigned long long inode) {
    struct stat status {};
    Look look;
    look.ours = descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) &&
                static_cast<unsigned long long>(status.st_dev) == device &&
                static_cast<unsigned long long>(status.st_ino) == inode;
    look.usable = look.ours && status.st_nlink > 0;
    return look;
}

}  // namespace

void HeldFolder::Renew(const std::string &path) {
    const Look look = LookAt(descriptor, device, inode);
    if (look.usable) {
        return;
    }
    // A number that no longer refers to the folder is left to whoever has it now.
    if (look.ours) {
        ::close(descriptor);
    }
    descriptor = -1;
    const int opened = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (opened < 0 || ::fstat(opened, &status) != 0) {
        if (opened >= 0) {
            ::close(opened);
        }
        return;
    }
    descriptor = opened;
    device = static_cast<unsigned long long>(status.st_dev);
    inode = static_cast<unsigned long long>(status.st_ino);
}

void HeldFolder::Release() {
    if (LookAt(descriptor, device, inode).ours) {
        ::close(descriptor);
    }
    descriptor = -1;
}

}  // namespace vizizovive::platform
