// The output's folder is opened once, through no link that another user could have put on the
// path (platform/posix/folder_walk.h), and every step is relative to that descriptor: a new
// output takes its name there in one exclusive step, which checks nothing and can replace
// nothing; on a name that is taken every check is made on what was opened, so that what is
// checked is what is written, whatever another user does to the names meanwhile.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/error.h"
#include "platform/posix/folder_walk.h"
#include "platform/posix/staged_files.h"
#include "platform/posix/descriptor.h"
#include "platform/test_seams.h"

namespace vizizovive::platform {

namespace {

// A name that another writer changes while the output is written is looked at again; so many
// changes in a row mean something else is wrong.
constexpr int OUTPUT_ATTEMPTS = 16;
constexpr int OUTPUT_TEMPORARY_NAME_ATTEMPTS = 8;
// A name in a folder that is held open. folderText is the folder as the path or link gave it,
// for messages.
struct Place {
    Descriptor folder;
    struct stat folderStatus {};  // once LearnFolderStatus has looked
    bool folderStatusKnown = false;
    std::string folderText;
    std::string name;
};

// The rules of fs.protected_symlinks and fs.protected_regular: in a sticky, world-writable
// folder only entries of the folder's owner and of the process's user are followed or written.
bool IsSharedFolder(const struct stat &folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

bool MayUse(const struct stat &entry, const struct stat &folder) {
    return !IsSharedFolder(folder) || entry.st_uid == folder.st_uid || entry.st_uid == ::geteuid();
}

[[noreturn]] void RefuseOtherUsersEntry(const struct stat &entry, const Place &place,
                                        const std::string &shown) {
    const char *what = S_ISLNK(entry.st_mode) ? "a symbolic link" : "a file";
    throw PlatformError("Cannot write to file \"" + ShownPath(shown) + "\": it is " + what +
                            " of another user in the folder \"" + ShownPath(place.folderText) +
                            "\", which other users may write",
                        0, ShownPath(shown));
}

[[noreturn]] void RaiseFolderError(const Place &place, const std::string &shown) {
    const SystemReason reason = ReasonOf(errno);
    throw PlatformError("Cannot open folder \"" + ShownPath(place.folderText) + "\" of file \"" +
                            ShownPath(shown) + "\": " + reason.text,
                        reason.error, ShownPath(shown));
}

// The folder that path names its last part in, as the path gives it, and that part; false when
// the last part cannot name a file.
bool SplitPath(const std::string &path, std::string &folderText, std::string &name) {
    const std::string::size_type slash = path.rfind('/');
    folderText = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

// Opens the folder that path names its last part in, relative to base (a path that starts
// with "/" ignores it), through no link that another user could have put on the way.
Place OpenPlace(int base, const std::string &path, const std::string &shown) {
    Place place;
    if (!SplitPath(path, place.folderText, place.name)) {
        throw FileError(FileOperation::Create, shown, ReasonOf(EISDIR));
    }
    const FolderWalk walk = OpenFolderOfPath(base, place.folderText);
    if (!walk.refusedLink.empty()) {
        throw PlatformError("Cannot open folder \"" + ShownPath(place.folderText) +
                                "\" of file \"" + ShownPath(shown) + "\": \"" +
                                ShownPath(walk.refusedLink) +
                                "\" on the way is a symbolic link of another user in a folder that "
                                "other users may write",
                            0, ShownPath(shown));
    }
    place.folder = Descriptor(walk.descriptor);
    if (!place.folder.Valid()) {
        errno = walk.error;
        RaiseFolderError(place, shown);
    }
    return place;
}

// The folder's owner and rights, which decide only when the name is taken: a new output is
// linked without them.
void LearnFolderStatus(Place &place, const std::string &shown) {
    if (!place.folderStatusKnown) {
        if (::fstat(place.folder.Get(), &place.folderStatus) != 0) {
            RaiseFolderError(place, shown);
        }
        place.folderStatusKnown = true;
    }
}

// What the name holds, looked at once, never through a link there. In a folder that is not
// shared the name is opened for writing straight away, which also makes the kernel's own check
// of the right to write it; in a shared one, and for a link or a FIFO without a reader, it is
// only looked up, so that nothing of another user's is opened before it is judged.
struct Entry {
    Descriptor file;  // opened for writing when writable, else only looked up (O_PATH)
    struct stat status {};
    bool exists = false;
    bool writable = false;
};

Entry LookAt(const Place &place, const std::string &shown) {
    Entry entry;
    if (!IsSharedFolder(place.folderStatus)) {
        entry.file =
            Descriptor(::openat(place.folder.Get(), place.name.c_str(),
                                O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (entry.file.Valid()) {
            entry.exists = entry.writable = ::fstat(entry.file.Get(), &entry.status) == 0;
            if (!entry.exists) {
                throw FileError(FileOperation::Create, shown, ReasonOf(errno));
            }
            return entry;
        }
        if (errno == ENOENT) {
            return entry;
        }
        if (errno != ELOOP && errno != ENXIO && errno != EISDIR) {
            throw FileError(FileOperation::Create, shown, ReasonOf(errno));
        }
    }
    entry.file = Descriptor(
        ::openat(place.folder.Get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.file.Valid()) {
        if (errno == ENOENT) {
            return entry;
        }
        throw FileError(FileOperation::Create, shown, ReasonOf(errno));
    }
    entry.exists = ::fstat(entry.file.Get(), &entry.status) == 0;
    if (!entry.exists) {
        throw FileError(FileOperation::Create, shown, ReasonOf(errno));
    }
    return entry;
}

std::string ReadLinkText(const Descriptor &link, const std::string &shown) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link.Get(), "", &text[0], text.size());
        if (length < 0) {
            throw FileError(FileOperation::Create, shown, ReasonOf(errno));
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

struct PieceWriting {
    int descriptor;
    const std::string &shown;
};

void WritePiece(void *context, const char *piece, std::size_t length) {
    const auto &writing = *static_cast<const PieceWriting *>(context);
    std::size_t total = 0;
    while (total < length) {
        const ssize_t put = ::write(writing.descriptor, piece + total, length - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw FileError(FileOperation::Write, writing.shown,
                            ReasonOf(put < 0 ? errno : ENOSPC));
        }
        total += static_cast<std::size_t>(put);
    }
}

void WriteAll(int descriptor, const OutputText &text, const std::string &shown) {
    RaiseIfFaultInjected(FileOperation::Write, shown.c_str(), shown);
    PieceWriting writing{descriptor, shown};
    text.GivePieces(WritePiece, &writing);
}

void CloseWritten(Descriptor &file, const std::string &shown) {
    const int error = file.Close();
    RaiseIfFaultInjected(FileOperation::Close, shown.c_str(), "");
    if (error != 0) {
        throw FileError(FileOperation::Close, "", ReasonOf(error));
    }
}

// Closes a file just named name, relative to folder (a path with AT_FDCWD); a failed close
// removes the name, which is this conversion's own and goes with the failure.
void CloseNewlyNamed(Descriptor &file, int folder, const std::string &name,
                     const std::string &shown) {
    try {
        CloseWritten(file, shown);
    } catch (const PlatformError &) {
        // The close's failure is what is reported, with the output named in it; a name that
        // cannot be removed stays for the caller to see.
        (void)::unlinkat(folder, name.c_str(), 0);
        throw;
    }
}

// Whether a file without a name can be given one here: it cannot without /proc for a process
// that lacks the right to link by descriptor. Learnt once.
std::atomic<bool> unnamedFilesLink{true};

// Whether this process may link a file by its descriptor (AT_EMPTY_PATH), which needs the right
// to search any folder (root has it, other users do not). Learnt at the first refusal, so that
// a user's conversions do not each make a link that fails first.
std::atomic<bool> linksByDescriptor{true};

// What giving a file a name came to; a failure's system error is in error.
enum class Naming { Named, NameTaken, Failed };

Naming NamingOf(int linkResult, int &error) {
    error = linkResult == 0 ? 0 : errno;
    return linkResult == 0 ? Naming::Named : error == EEXIST ? Naming::NameTaken : Naming::Failed;
}

// Names the unnamed file name, relative to folder (a path with AT_FDCWD). By its descriptor
// where the process may, else by its name in /proc.
Naming LinkUnnamed(int file, int folder, const std::string &name, int &error) {
    if (linksByDescriptor.load(std::memory_order_relaxed)) {
        const Naming byDescriptor =
            NamingOf(::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH), error);
        if (byDescriptor != Naming::Failed) {
            return byDescriptor;
        }
        // Without the right the kernel says ENOENT, as if the empty name were not there.
        if (error == ENOENT) {
            linksByDescriptor.store(false, std::memory_order_relaxed);
        }
    }
    char byName[40];
    std::snprintf(byName, sizeof byName, "/proc/self/fd/%d", file);
    return NamingOf(::linkat(AT_FDCWD, byName, folder, name.c_str(), AT_SYMLINK_FOLLOW), error);
}

// The output's text in a new file in the output's folder: unnamed where the file system has
// such files, else under a short unpredictable name made exclusively.
struct Staged {
    Descriptor file;
    std::string temporaryName;  // empty while the file has no name
    int error = 0;              // why no file could be made, or 0
};

Staged MakeStagedFile(const Place &place, mode_t mode) {
    Staged staged;
#ifdef O_TMPFILE
    if (unnamedFilesLink.load(std::memory_order_relaxed)) {
        staged.file =
            Descriptor(::openat(place.folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        // Kernels without O_TMPFILE take it for O_DIRECTORY (EISDIR); file systems without it
        // say so.
        if (staged.file.Valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            staged.error = staged.file.Valid() ? 0 : errno;
            return staged;
        }
    }
#endif
    RemoveStaleStagedFiles(place.folder.Get());
    for (int attempt = 1;; ++attempt) {
        staged.temporaryName = StagedFileName();
        staged.file =
            Descriptor(::openat(place.folder.Get(), staged.temporaryName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (staged.file.Valid() || errno != EEXIST || attempt == OUTPUT_TEMPORARY_NAME_ATTEMPTS) {
            staged.error = staged.file.Valid() ? 0 : errno;
            if (!staged.file.Valid()) {
                staged.temporaryName.clear();
            }
            return staged;
        }
    }
}

// Removes a staged file's name on every way out, unless it was put in place.
class StagedNameRemoval {
  public:
    StagedNameRemoval(const Place &place, const Staged &staged) : place(place), staged(staged) {}
    StagedNameRemoval(const StagedNameRemoval &) = delete;
    StagedNameRemoval &operator=(const StagedNameRemoval &) = delete;
    ~StagedNameRemoval() {
        if (!staged.temporaryName.empty()) {
            // A destructor has no one to tell; a name that stays is the next batch's to sweep.
            (void)::unlinkat(place.folder.Get(), staged.temporaryName.c_str(), 0);
        }
    }

  private:
    const Place &place;
    const Staged &staged;
};

// Gives an unnamed staged file a temporary name, just before it replaces the former file.
void NameStagedFile(const Place &place, Staged &staged, const std::string &shown) {
    if (staged.temporaryName.empty()) {
        RemoveStaleStagedFiles(place.folder.Get());
    }
    for (int attempt = 1; staged.temporaryName.empty(); ++attempt) {
        std::string name = StagedFileName();
        int error = 0;
        const Naming naming = LinkUnnamed(staged.file.Get(), place.folder.Get(), name, error);
        if (naming == Naming::Named) {
            // A swap allocates nothing, so the name just made is always known to the removal.
            staged.temporaryName.swap(name);
        } else if (naming == Naming::Failed || attempt == OUTPUT_TEMPORARY_NAME_ATTEMPTS) {
            RaiseTemporaryFileError(place.folderText, shown, ReasonOf(error));
        }
    }
}

// The reasons for which no new file can be made in a folder although a file in it may be
// written.
bool FolderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// A new output's file, made with the rights a new file gets (the umask decides).
Staged MakeNewOutputFile(const Place &place, const std::string &shown) {
    RaiseIfFaultInjected(FileOperation::Create, shown.c_str(), shown);
    return MakeStagedFile(place, FILE_MODE_EVERYONE);
}

// What one attempt at the output came to: written, or not, for a name that changed under it
// (another writer made, replaced or removed it, or put a link there) or a way of naming that
// failed and is not tried again: the next attempt looks at the name again.
enum class Attempt { Written, LookAgain };

// The staged file written and given the output's name, which must still be free: LookAgain, with
// nothing named, when the name is taken.
Attempt PutNew(const Place &place, Staged &staged, const std::string &shown,
               const OutputText &text) {
    StagedNameRemoval removal(place, staged);
    WriteAll(staged.file.Get(), text, shown);
    RaiseIfFaultInjected(FileOperation::Rename, shown.c_str(), shown);
    int error = 0;
    Naming naming;
    if (staged.temporaryName.empty()) {
        naming = LinkUnnamed(staged.file.Get(), place.folder.Get(), place.name, error);
        if (naming == Naming::Failed) {
            // Named the other way next time.
            unnamedFilesLink.store(false, std::memory_order_relaxed);
            return Attempt::LookAgain;
        }
    } else {
        naming = NamingOf(::linkat(place.folder.Get(), staged.temporaryName.c_str(),
                                   place.folder.Get(), place.name.c_str(), 0),
                          error);
    }
    if (naming == Naming::NameTaken) {
        return Attempt::LookAgain;
    }
    if (naming == Naming::Failed) {
        throw FileError(FileOperation::Rename, shown, ReasonOf(error));
    }
    CloseNewlyNamed(staged.file, place.folder.Get(), place.name, shown);
    return Attempt::Written;
}

// A new output where the name was looked at and found free; LookAgain when it was taken
// meanwhile.
Attempt WriteNew(const Place &place, const std::string &shown, const OutputText &text) {
    Staged staged = MakeNewOutputFile(place, shown);
    if (!staged.file.Valid()) {
        throw FileError(FileOperation::Create, shown, ReasonOf(staged.error));
    }
    return PutNew(place, staged, shown, text);
}

// Most outputs are new, so the name is first taken in one exclusive step, with no look at a
// name that is not there yet: such a look waits behind every writer of the folder. LookAgain
// when the name is taken, or no new file can be made in the folder (a writable former output, a
// device or a pipe may still be written): the name is then looked at, and what it holds
// decides. An unnamed file that was written but found the name taken is left in written, for
// the replacement of a former output beside it.
Attempt TryWriteNew(const Place &place, const std::string &shown, const OutputText &text,
                    Staged &written) {
    Staged staged = MakeNewOutputFile(place, shown);
    if (!staged.file.Valid()) {
        return Attempt::LookAgain;
    }
    if (PutNew(place, staged, shown, text) == Attempt::Written) {
        return Attempt::Written;
    }
    // Kept only where unnamed files can still be named: a failed link turned them off.
    if (staged.temporaryName.empty() && unnamedFilesLink.load(std::memory_order_relaxed)) {
        written = std::move(staged);
    }
    return Attempt::LookAgain;
}

void WriteInPlace(Descriptor &target, const std::string &shown, const OutputText &text) {
    if (::ftruncate(target.Get(), 0) != 0) {
        throw FileError(FileOperation::Write, shown, ReasonOf(errno));
    }
    WriteAll(target.Get(), text, shown);
    CloseWritten(target, shown);
}

// The new file gets the former one's permission bits, and its owner and group where the
// process may give them: root gives the former owner back (as a write in place would keep
// them, so that the owner can still read the output), others their own groups. The change of
// owner comes first, since it clears the set-ID bits, which are not copied anyway.
void CopyPermissions(int file, const struct stat &former, const std::string &shown) {
    struct stat made {};
    if (::fstat(file, &made) == 0 &&
        (made.st_uid != former.st_uid || made.st_gid != former.st_gid)) {
        // A refusal (another user's owner, a group not ours) keeps our own.
        const uid_t owner = made.st_uid != former.st_uid && ::geteuid() == 0
                                ? former.st_uid
                                : static_cast<uid_t>(-1);
        if (::fchown(file, owner, former.st_gid) != 0 && owner != static_cast<uid_t>(-1)) {
            (void)::fchown(file, static_cast<uid_t>(-1), former.st_gid);
        }
    }
    if (::fchmod(file, former.st_mode & 0777) != 0) {
        throw FileError(FileOperation::Write, shown, ReasonOf(errno));
    }
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry opened for writing: LookAt's descriptor where it opened it so (a pipe's reader
// must not see a second writer come and go), else the name opened again, which for a pipe
// waits for its reader unless flags say O_NONBLOCK. Invalid when a link took the name or the
// name went meanwhile; opened is what was opened.
Descriptor OpenForWriting(const Place &place, Entry &entry, const std::string &shown, int flags,
                          struct stat &opened) {
    if (entry.writable) {
        opened = entry.status;
        return std::move(entry.file);
    }
    Descriptor target(::openat(place.folder.Get(), place.name.c_str(),
                               O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags));
    if (!target.Valid()) {
        if (errno == ELOOP || errno == ENOENT) {
            return target;
        }
        throw FileError(FileOperation::Create, shown, ReasonOf(errno));
    }
    if (::fstat(target.Get(), &opened) != 0) {
        throw FileError(FileOperation::Create, shown, ReasonOf(errno));
    }
    return target;
}

// A former regular file: opened for writing first, so that the kernel's own check of the
// process's right to write it applies, and compared with what was looked at. LookAgain when
// it changed meanwhile.
// written: an unnamed file beside the former one that already holds the text, or none. Unnamed,
// it is seen by no one until it takes the former file's rights.
Attempt Replace(const Place &place, Entry &former, const std::string &shown, const OutputText &text,
                Staged &written) {
    struct stat opened {};
    Descriptor target = OpenForWriting(place, former, shown, O_NONBLOCK, opened);
    if (!target.Valid() || !SameFile(opened, former.status)) {
        return Attempt::LookAgain;
    }
    const bool holdsText = written.file.Valid();
    Staged staged = std::move(written);
    if (!holdsText) {
        RaiseIfFaultInjected(FileOperation::Create, shown.c_str(), shown);
        staged = MakeStagedFile(place, S_IRUSR | S_IWUSR);
    }
    if (!staged.file.Valid()) {
        if (FolderRefusesNewFiles(staged.error)) {
            WriteInPlace(target, shown, text);
            return Attempt::Written;
        }
        RaiseTemporaryFileError(place.folderText, shown, ReasonOf(staged.error));
    }
    StagedNameRemoval removal(place, staged);
    if (!holdsText) {
        WriteAll(staged.file.Get(), text, shown);
    } else if (::fchmod(staged.file.Get(), S_IRUSR | S_IWUSR) != 0) {
        throw FileError(FileOperation::Write, shown, ReasonOf(errno));
    }
    RaiseIfFaultInjected(FileOperation::Rename, shown.c_str(), shown);
    // Under its staged name the file is its owner's alone; it takes the former one's rights
    // only just before it takes the name.
    NameStagedFile(place, staged, shown);
    CopyPermissions(staged.file.Get(), opened, shown);
    CloseWritten(staged.file, shown);
    if (::renameat(place.folder.Get(), staged.temporaryName.c_str(), place.folder.Get(),
                   place.name.c_str()) == 0) {
        staged.temporaryName.clear();
        return Attempt::Written;
    }
    const int error = errno;
    // A file mounted on its own cannot be replaced, only written; neither can a file of another
    // user in a sticky folder of another user (the folder's owner's, which the user may write).
    if (error == EBUSY || error == EXDEV || error == EPERM) {
        WriteInPlace(target, shown, text);
        return Attempt::Written;
    }
    throw FileError(FileOperation::Rename, shown, ReasonOf(error));
}

// A device, a pipe or a folder: opened as it is (a pipe waits for its reader) and written
// into. LookAgain when a regular file or a link took its name meanwhile.
Attempt WriteIntoSpecial(const Place &place, Entry &entry, const std::string &shown,
                         const OutputText &text) {
    struct stat opened {};
    Descriptor target = OpenForWriting(place, entry, shown, 0, opened);
    if (!target.Valid() || S_ISREG(opened.st_mode)) {
        return Attempt::LookAgain;
    }
    // Writes to a device or pipe opened without waiting wait again. Where the flag cannot be
    // changed, a write that would wait fails with EAGAIN and is reported as such.
    (void)::fcntl(target.Get(), F_SETFL, ::fcntl(target.Get(), F_GETFL) & ~O_NONBLOCK);
    WriteAll(target.Get(), text, shown);
    CloseWritten(target, shown);
    return Attempt::Written;
}

// One look at the path and one write; LookAgain when a name changed meanwhile. The folder is
// opened once, and the output is made and named in it: a folder of the path that another user
// swaps meanwhile changes nothing.
Attempt WriteOnce(const std::string &shown, const OutputText &text) {
    Staged written;
    Place place = OpenPlace(AT_FDCWD, shown, shown);
    if (TryWriteNew(place, shown, text, written) == Attempt::Written) {
        return Attempt::Written;
    }
    for (int hop = 0; hop <= LINK_HOP_LIMIT; ++hop) {
        // A file written beside the name serves only there, not beyond a link.
        if (hop > 0) {
            written = Staged();
        }
        LearnFolderStatus(place, shown);
        Entry entry = LookAt(place, shown);
        if (!entry.exists) {
            return WriteNew(place, shown, text);
        }
        if (!MayUse(entry.status, place.folderStatus) ||
            (S_ISLNK(entry.status.st_mode) && !MayFollowLink(entry.status, place.folderStatus))) {
            RefuseOtherUsersEntry(entry.status, place, shown);
        }
        if (S_ISREG(entry.status.st_mode)) {
            return Replace(place, entry, shown, text, written);
        }
        if (!S_ISLNK(entry.status.st_mode)) {
            return WriteIntoSpecial(place, entry, shown, text);
        }
        const std::string linkText = ReadLinkText(entry.file, shown);
        place = OpenPlace(place.folder.Get(), linkText, shown);
    }
    throw FileError(FileOperation::Create, shown, ReasonOf(ELOOP));
}

}  // namespace

void WriteFileWhole(const char *path, const OutputText &text) {
    const std::string shown = path;
    for (int attempt = 1;; ++attempt) {
        if (WriteOnce(shown, text) == Attempt::Written) {
            return;
        }
        if (attempt == OUTPUT_ATTEMPTS) {
            throw FileError(FileOperation::Create, shown,
                            "the name kept changing while the output was written");
        }
    }
}

}  // namespace vizizovive::platform
