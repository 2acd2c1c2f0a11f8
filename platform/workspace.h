// The process's private workspace for seal pictures.
//
// Each process makes one folder of its own below the temporary folder ("vzv-work-" with the
// process's id, its start time and 16 random hexadecimal digits; made exclusively, only its
// owner may list or enter it), and in it a subfolder for each conversion that runs at the same
// time, so that conversions on many threads never queue on one folder's lock. A conversion
// leases a subfolder for its time, without a lock of the library's where the workspace is there
// already. The workspace goes when the library is unloaded or the
// process exits; one that a process left behind when it was killed is removed, with its
// pictures, by the next process of the same user that makes a workspace in that temporary
// folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/held_folder.h"

namespace vizizovive::platform {

struct Workspace;

class PictureFolderLease {
  public:
    // Raises a PlatformError naming the temporary folder when no workspace can be made there.
    PictureFolderLease();
    PictureFolderLease(const PictureFolderLease &) = delete;
    PictureFolderLease &operator=(const PictureFolderLease &) = delete;
    ~PictureFolderLease();

    // The leased subfolder, ending in a path separator, and the same held open.
    const std::string &Folder() const { return folder; }
    const HeldFolder &Held() const { return *held; }

    // The subfolder is not looked at when it is leased. When a file cannot be made in it, this
    // looks: false when it is there; else the lease is moved to a subfolder made anew (in a
    // workspace made anew, when that went too: a cleaner of old temporary files may remove
    // either), and true. Raises a PlatformError as the constructor does.
    bool RemakeIfRemoved();

  private:
    // Takes a subfolder in parent, with the lock of the process's workspaces held.
    void Lease(unsigned long process, bool lookAgain, const std::string &parent);
    // Holds the taken slot of chosen: its folder made where it is not yet (or lookAgain asks).
    void Hold(Workspace &chosen, std::size_t taken, bool lookAgain, const std::string &parent);

    Workspace *workspace = nullptr;  // none while a lease is moved
    std::size_t slot = 0;
    HeldFolder *held = nullptr;
    std::string folder;
};

#ifndef _WIN32
// This process's identity ("<id>-<start>"), read once (a child of fork reads its own): what a
// staged output's name holds, as a workspace's does.
std::string OwnProcessIdentity();
#endif

// Reads an identity and the "-" after it at the start of text: the id, the start time, and in
// rest what follows; false for any other text.
bool ParseProcessIdentity(const char *text, unsigned long &processId, unsigned long long &startTime,
                          const char *&rest);

// The start of every workspace's name.
constexpr char WORKSPACE_PREFIX[] = "vzv-work-";

// What each platform provides for the workspaces.
namespace workspace_system {

unsigned long CurrentProcessId();
// This process's id and start time, as a workspace's name holds them ("<id>-<start>").
std::string ProcessIdentity();
// Whether the process of that identity still runs (a process id alone may have been reused).
bool ProcessRuns(unsigned long processId, unsigned long long startTime);
// Makes a folder that only this user may list or enter: made, or its name is taken, or it
// failed for the system's reason.
enum class FolderMaking { Made, NameTaken, Failed };
FolderMaking MakePrivateFolder(const std::string &path, SystemReason &reason);
bool FolderExists(const std::string &path);
// The names in a folder that start with prefix and are folders of this user.
std::vector<std::string> OwnFoldersStartingWith(const std::string &folder, const char *prefix);
// Removes a folder with everything in it, following no link; what cannot go stays.
void RemoveTree(const std::string &path);
// The path separator.
char Separator();

}  // namespace workspace_system

}  // namespace vizizovive::platform
