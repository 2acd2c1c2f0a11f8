#include "platform/workspace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/lock.h"
#include "platform/random.h"
#include "platform/temp_path.h"

namespace vizizovive::platform {

namespace ws = workspace_system;

namespace {

constexpr std::size_t WORKSPACE_RANDOM_DIGITS = 16;
// Names that are taken are tried again with other bits; so many taken names in a row mean
// something else is wrong.
constexpr int WORKSPACE_NAME_ATTEMPTS = 16;
// So many conversions at once have a folder each; one more waits for a folder to come free.
constexpr std::size_t WORKSPACE_SLOTS = 256;

}  // namespace

// A conversion takes a slot by flipping its flag, without a lock; what else a slot has (whether
// its folder was made, the folder held open) only the lease that holds the slot touches. A
// workspace's names never change once it is made, and it lasts as long as the process (one that
// was removed from outside is retired, not freed), so a lease may read them without a lock.
struct Workspace {
    std::string parent;  // the temporary folder it lies in
    std::string root;    // its own folder, ending in a separator
    std::string owner;   // the identity of the process that made it
    unsigned long ownerProcess = 0;
    std::atomic<bool> retired{false};  // removed from outside, and made anew elsewhere
    std::atomic<bool> slotInUse[WORKSPACE_SLOTS] = {};
    bool slotMade[WORKSPACE_SLOTS] = {};
    std::unique_ptr<HeldFolder> slotFolders[WORKSPACE_SLOTS];
};

namespace {

// A workspace's name: the prefix, "<id>-<start>", "-", random digits. Parses the id and the
// start; false for any other name.
bool ParseWorkspaceName(const std::string &name, unsigned long &processId,
                        unsigned long long &startTime) {
    const std::size_t prefix = std::strlen(WORKSPACE_PREFIX);
    const char *digits = nullptr;
    return name.compare(0, prefix, WORKSPACE_PREFIX) == 0 &&
           ParseProcessIdentity(name.c_str() + prefix, processId, startTime, digits) &&
           std::strlen(digits) == WORKSPACE_RANDOM_DIGITS;
}

// Removes the workspaces in parent that processes of this user left when they ended without
// removing them (killed, or crashed).
void RemoveDeadWorkspaces(const std::string &parent, const std::string &ownIdentity) {
    for (const std::string &name : ws::OwnFoldersStartingWith(parent, WORKSPACE_PREFIX)) {
        unsigned long processId = 0;
        unsigned long long startTime = 0;
        const std::string identity = name.substr(std::strlen(WORKSPACE_PREFIX));
        if (!ParseWorkspaceName(name, processId, startTime) ||
            identity.compare(0, ownIdentity.size() + 1, ownIdentity + "-") == 0 ||
            ws::ProcessRuns(processId, startTime)) {
            continue;
        }
        ws::RemoveTree(parent + name);
    }
}

[[noreturn]] void RaiseWorkspaceError(const std::string &parent, const SystemReason &reason) {
    const std::string shown = ShownPath(parent.empty() ? "." : parent);
    throw PlatformError(
        "Cannot make a private folder in the temporary folder \"" + shown + "\": " + reason.text,
        reason.error, shown);
}

// Every workspace this process made, removed when the library is unloaded or the process
// exits. A child of fork() has its parent's list too: it removes only its own.
struct Workspaces {
    Lock lock;
    std::vector<std::unique_ptr<Workspace>> all;
    // The workspace the last lease took a slot in: the next lease in the same temporary folder
    // takes one there without the lock.
    std::atomic<Workspace *> recent{nullptr};
    // This process's identity, read once (a child of fork() reads its own). The process id is
    // asked for before the lock is taken, so that no system call is made under it.
    unsigned long identityOf = 0;
    std::string identity;

    const std::string &Identity(unsigned long process) {
        if (identity.empty() || identityOf != process) {
            identity = ws::ProcessIdentity();
            identityOf = process;
        }
        return identity;
    }

    // The identity is the one read when the workspaces were made: at exit the process may have
    // no descriptor left to read it again with. A child of fork, whose id is another, has its
    // parent's list and removes none of it. The held folders are let go first, so that their
    // descriptors serve the removal.
    ~Workspaces() {
        if (identity.empty() || identityOf != ws::CurrentProcessId()) {
            return;
        }
        for (const std::unique_ptr<Workspace> &workspace : all) {
            if (workspace->owner == identity) {
                for (std::unique_ptr<HeldFolder> &held : workspace->slotFolders) {
                    held.reset();
                }
                ws::RemoveTree(workspace->root);
            }
        }
    }
};

Workspaces &TheWorkspaces() {
    static Workspaces workspaces;
    return workspaces;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool workspacesMadeAtLoad = (TheWorkspaces(), true);

std::unique_ptr<Workspace> MakeWorkspace(const std::string &parent, const std::string &identity) {
    auto workspace = std::make_unique<Workspace>();
    workspace->parent = parent;
    workspace->owner = identity;
    workspace->ownerProcess = ws::CurrentProcessId();
    for (int attempt = 1;; ++attempt) {
        const std::string root =
            parent + WORKSPACE_PREFIX + identity + "-" + RandomHexDigits(WORKSPACE_RANDOM_DIGITS);
        SystemReason reason("");
        const ws::FolderMaking made = ws::MakePrivateFolder(root, reason);
        if (made == ws::FolderMaking::Made) {
            workspace->root = root + ws::Separator();
            return workspace;
        }
        if (made == ws::FolderMaking::Failed || attempt == WORKSPACE_NAME_ATTEMPTS) {
            RaiseWorkspaceError(parent, reason);
        }
    }
}

// The workspace of this process in parent, made (after the dead ones there are removed) when
// there is none yet. A workspace that was removed from outside (a cleaner of old temporary
// files) is made anew when lookAgain asks for a look at it; the removed one is kept, unused,
// for the leases that still hold it. Without lookAgain the known workspace is trusted, so that
// a conversion makes no system call here: a picture that cannot be made in it leads to the
// look.
Workspace &WorkspaceIn(Workspaces &workspaces, const std::string &parent, unsigned long process,
                       bool lookAgain) {
    const std::string &identity = workspaces.Identity(process);
    for (std::unique_ptr<Workspace> &workspace : workspaces.all) {
        if (!workspace->retired.load(std::memory_order_relaxed) && workspace->parent == parent &&
            workspace->owner == identity) {
            if (!lookAgain || ws::FolderExists(workspace->root)) {
                return *workspace;
            }
            workspace->retired.store(true, std::memory_order_relaxed);
            break;
        }
    }
    RemoveDeadWorkspaces(parent, identity);
    workspaces.all.push_back(MakeWorkspace(parent, identity));
    return *workspaces.all.back();
}

// A free slot of the workspace, taken; false when all are taken now.
bool TakeSlot(Workspace &workspace, std::size_t &slot) {
    for (std::size_t i = 0; i < WORKSPACE_SLOTS; ++i) {
        bool inUse = false;
        if (!workspace.slotInUse[i].load(std::memory_order_relaxed) &&
            workspace.slotInUse[i].compare_exchange_strong(inUse, true,
                                                           std::memory_order_acquire)) {
            slot = i;
            return true;
        }
    }
    return false;
}

void GiveBackSlot(Workspace &workspace, std::size_t slot) {
    workspace.slotInUse[slot].store(false, std::memory_order_release);
}

// The workspace that the last lease used, when it serves this process and this temporary
// folder.
Workspace *RecentWorkspace(const Workspaces &workspaces, const std::string &parent,
                           unsigned long process) {
    Workspace *recent = workspaces.recent.load(std::memory_order_acquire);
    if (recent != nullptr && recent->ownerProcess == process &&
        !recent->retired.load(std::memory_order_relaxed) && recent->parent == parent) {
        return recent;
    }
    return nullptr;
}

}  // namespace

bool ParseProcessIdentity(const char *text, unsigned long &processId, unsigned long long &startTime,
                          const char *&rest) {
    char *end = nullptr;
    processId = std::strtoul(text, &end, 10);
    if (end == text || *end != '-') {
        return false;
    }
    const char *start = end + 1;
    startTime = std::strtoull(start, &end, 10);
    if (end == start || *end != '-') {
        return false;
    }
    rest = end + 1;
    return true;
}

#ifndef _WIN32
std::string OwnProcessIdentity() {
    Workspaces &workspaces = TheWorkspaces();
    const unsigned long process = ws::CurrentProcessId();
    std::lock_guard<Lock> guard(workspaces.lock);
    return workspaces.Identity(process);
}
#endif

PictureFolderLease::PictureFolderLease() {
    Workspaces &workspaces = TheWorkspaces();
    const unsigned long process = ws::CurrentProcessId();
    const std::string parent = TemporaryFolder();
    Workspace *recent = RecentWorkspace(workspaces, parent, process);
    std::size_t taken = 0;
    if (recent != nullptr && TakeSlot(*recent, taken)) {
        Hold(*recent, taken, false, parent);
    } else {
        std::lock_guard<Lock> guard(workspaces.lock);
        Lease(process, false, parent);
    }
    // The slot is this lease's alone: its folder is looked at without the lock.
    held->Renew(folder);
}

void PictureFolderLease::Lease(unsigned long process, bool lookAgain, const std::string &parent) {
    Workspaces &workspaces = TheWorkspaces();
    Workspace &chosen = WorkspaceIn(workspaces, parent, process, lookAgain);
    workspaces.recent.store(&chosen, std::memory_order_release);
    std::size_t taken = 0;
    // Every slot taken: the lease waits for one, as the conversions that hold them end.
    while (!TakeSlot(chosen, taken)) {
        std::this_thread::yield();
    }
    Hold(chosen, taken, lookAgain, parent);
}

void PictureFolderLease::Hold(Workspace &chosen, std::size_t taken, bool lookAgain,
                              const std::string &parent) {
    try {
        std::string made = chosen.root + "c" + std::to_string(taken);
        // A look again makes the folder whatever the workspace remembers: what removed one
        // may have removed others.
        if (!chosen.slotMade[taken] || lookAgain) {
            SystemReason reason("");
            if (ws::MakePrivateFolder(made, reason) == ws::FolderMaking::Failed) {
                RaiseWorkspaceError(parent, reason);
            }
            chosen.slotMade[taken] = true;
        }
        if (!chosen.slotFolders[taken]) {
            chosen.slotFolders[taken] = std::make_unique<HeldFolder>();
        }
        made += ws::Separator();
        folder.swap(made);
    } catch (...) {
        GiveBackSlot(chosen, taken);
        throw;
    }
    workspace = &chosen;
    slot = taken;
    held = chosen.slotFolders[taken].get();
}

bool PictureFolderLease::RemakeIfRemoved() {
    if (ws::FolderExists(folder)) {
        return false;
    }
    Workspaces &workspaces = TheWorkspaces();
    const unsigned long process = ws::CurrentProcessId();
    const std::string parent = TemporaryFolder();
    {
        std::lock_guard<Lock> guard(workspaces.lock);
        // The slot's folder is made again by whichever lease takes it next.
        held->Release();
        workspace->slotMade[slot] = false;
        GiveBackSlot(*workspace, slot);
        workspace = nullptr;
        Lease(process, true, parent);
    }
    held->Renew(folder);
    return true;
}

PictureFolderLease::~PictureFolderLease() {
    if (workspace != nullptr) {
        GiveBackSlot(*workspace, slot);
    }
}

}  // namespace vizizovive::platform
