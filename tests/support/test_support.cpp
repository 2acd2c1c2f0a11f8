#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#else
#include <gif_lib.h>
#include <grp.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include "encodings/base64_encode.h"
#include "encodings/fields.h"
#include "secrets/payload.h"
#include "secrets/rc4.h"
#include "VIZizoVive.h"
#include "conversion/key_lookup.h"
#include "encodings/kernel_registry.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "secrets/host_key.h"

namespace fs = std::filesystem;

namespace vizizovive::testing {

namespace {

// Every suite runs on the block kernel that VIZIZOVIVE_KERNEL names, when it names one, so that
// the plain form is tested on every processor too.
const bool kernelSwitchRead = [] {
    // Runs during static initialisation, before main. An unset or empty variable leaves the kernel
    // choice alone; a name that is refused ends the process with status 2 before a test can run on
    // another kernel.
    const char *name = std::getenv(KERNEL_SWITCH_VARIABLE);
    if (name != nullptr && *name != '\0' && !ForceKernel(name).Ok()) {
        std::fprintf(stderr, "%s=%s: this processor runs no block kernel of that name\n",
                     KERNEL_SWITCH_VARIABLE, name);
        std::exit(2);
    }
    return true;
}();

// Guards capturedLines, which the sink and the TraceCapture objects share.
std::mutex traceLock;
std::vector<std::string> capturedLines;

// The sink is a plain function with no link to a TraceCapture object, so there is one list for the
// process. Two captures alive together would share it, and the first to go would remove the sink
// for both.
void CaptureLine(const char *line) {
    std::lock_guard<std::mutex> guard(traceLock);
    capturedLines.emplace_back(line);
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // Static, so the generator is seeded once and later folders in the process continue its
    // sequence.
    static std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("vzv-" + std::to_string(random() % 100000000000ull));
        std::error_code error;
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another attempt and a folder is never shared.
        if (fs::create_directory(candidate, error)) {
            folderPath = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // Folders a test made read-only must be writable again to be emptied.
    for (auto it = fs::recursive_directory_iterator(folderPath, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The rights are added before the increment, which is the step that opens a subfolder and
        // would fail without them.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    // The error_code form does not throw on a failed removal, which matters inside a destructor.
    fs::remove_all(folderPath, error);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folderPath, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

Bytes TestKeyBytes() {
    Bytes key(PAYLOAD_KEY_LENGTH, '\0');
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The mask wraps the values: i = 36 gives 255, and i = 37 gives 262, stored as 6.
        key[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return key;
}

HostKeyScope::HostKeyScope() {
    Bytes key = TestKeyBytes();
    KTSetPayloadKey(reinterpret_cast<const unsigned char *>(key.data()),
                    static_cast<int>(key.size()));
}

HostKeyScope::~HostKeyScope() {
    // The constructor saves no earlier key, so none is put back here. Scopes should not be nested.
    ForgetHostPayloadKey();
}

CodePageScope::CodePageScope(int codePage) : isActive(platform::SetActiveCodePage(codePage).Ok()) {}

CodePageScope::~CodePageScope() {
    // Back to 936, the code page the tests' records are in (the POSIX default, and the system's
    // under the Wine locale the Windows tests run in).
    (void)platform::SetActiveCodePage(936);
}

TraceCapture::TraceCapture() {
    std::lock_guard<std::mutex> guard(traceLock);
    capturedLines.clear();
    // The list is emptied before the sink goes in, so lines from an earlier capture do not show up
    // in this one.
    platform::SetTraceSink(CaptureLine);
}

TraceCapture::~TraceCapture() {
    platform::SetTraceSink(nullptr);
}

void TraceCapture::Clear() {
    std::lock_guard<std::mutex> guard(traceLock);
    capturedLines.clear();
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> guard(traceLock);
    // The copy is made before guard releases the lock, so a line arriving meanwhile cannot disturb
    // it.
    return capturedLines;
}

std::string WrapPayload(const Bytes &plain, const Bytes &key) {
    // The qualified name is needed: plain WrapPayload would find this function in the inner
    // namespace, which takes no such arguments.
    return vizizovive::WrapPayload(plain, reinterpret_cast<const unsigned char *>(key.data()),
                                   key.size());
}

// Field positions carry the meaning, so entries must not be added or removed. image and signature
// are given explicit lengths; for the image, 23 characters, a zero and 11 more make 35, where a
// plain literal would stop at the zero.
SealRecord::SealRecord()
    : fields{"Seal of the Office",  // 0 sealname
             "middle",              // 1
             "first",               // 2
             "WORKSTATION-7",       // 3 computername
             "SN-0042",             // 4 serial
             "100",                 // 5 y
             "200",                 // 6 x
             "301",                 // 7 x
             "50",                  // 8 y
             "2",                   // 9 page
             "unused10",
             "unused11",
             "last",  // 12
             "unused13",
             "unused14",
             "unused15",
             "T:20261222145501xyz",  // 16 time
             "",                     // 17 signature, filled from signature
             "protect-data",         // 18
             "CN=Test Certificate",  // 19
             ""},                    // 20 image, filled from image
      image("GIF89a-not-really-a-gif\0with a zero", 35),
      signature("\x0A\xFF", 2) {}

Bytes SealRecord::Plain() const {
    Bytes plain;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A separator precedes each field but the first, so 21 fields give 20 separators and an
        // empty field still holds its place.
        if (i > 0) {
            plain += FIELD_SEPARATOR;
        }
        // fields[17] and fields[20] are not read here. A test changes these two through signature
        // and image, or through the raw texts when rawPayloadFields is set.
        if (i == 17) {
            plain += rawPayloadFields ? rawSignatureField : WrapPayload(signature, key);
        } else if (i == 20) {
            plain += rawPayloadFields ? rawImageField : WrapPayload(image, key);
        } else {
            plain += fields[i];
        }
    }
    return plain;
}

std::string SealRecord::InputText() const {
    // By default the signature and image are wrapped twice under the same key: as fields in Plain,
    // then here with the whole record.
    return WrapPayload(Plain(), key);
}

Bytes ReadFile(const std::string &path) {
    // Binary mode keeps Windows from translating line ends or stopping at a 0x1A byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    // An empty file sets the fail bit of bytes, but str() still returns an empty string, so it is
    // not taken for an error.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool FileExists(const std::string &path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, error));
}

bool RemoveFile(const std::string &path) {
    std::error_code error;
    // A deletion that fails also gives false, because the error is not passed on.
    return fs::remove(path, error);
}

void SetEnvironment(const std::string &name, const std::string &value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
    SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void UnsetEnvironment(const std::string &name) {
#ifdef _WIN32
    // _putenv_s removes a variable when given an empty value, while SetEnvironmentVariableA wants
    // a null pointer.
    _putenv_s(name.c_str(), "");
    SetEnvironmentVariableA(name.c_str(), nullptr);
#else
    ::unsetenv(name.c_str());
#endif
}

bool GetEnvironment(const std::string &name, std::string &value) {
    const char *found = std::getenv(name.c_str());
    // The text is copied at once, since a later change to the environment may invalidate the
    // pointer. A variable that is set but empty differs from an unset one in the return value
    // alone.
    value = found != nullptr ? found : "";
    return found != nullptr;
}

TempFolderScope::TempFolderScope(const std::string &folder) {
#ifdef _WIN32
    const char *names[] = {"TMP", "TEMP"};
#else
    const char *names[] = {"TMPDIR"};
#endif
    for (const char *name : names) {
        Saved saved{name, false, ""};
        // The old value must be read before SetEnvironment replaces it; had tells the destructor
        // whether to restore or to unset.
        saved.had = GetEnvironment(name, saved.value);
        savedSettings.push_back(saved);
        SetEnvironment(name, folder);
    }
}

TempFolderScope::~TempFolderScope() {
    for (const Saved &saved : savedSettings) {
        if (saved.had) {
            SetEnvironment(saved.name, saved.value);
        } else {
            UnsetEnvironment(saved.name);
        }
    }
}

Bytes DecodeBase64Outside(const std::string &text) {
    if (text.empty()) {
        return Bytes();
    }
#ifdef _WIN32
    // The first call has no buffer and just reports the size needed. The second fills the buffer
    // and sets length to the bytes written.
    DWORD length = 0;
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              nullptr, &length, nullptr, nullptr)) {
        throw std::runtime_error("the system rejects the base64 text");
    }
    Bytes out(length, '\0');
    CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                         reinterpret_cast<BYTE *>(&out[0]), &length, nullptr, nullptr);
    out.resize(length);
    return out;
#else
    // Four characters give three bytes, with three bytes to spare. Eight characters ending in "=="
    // get a buffer of 9; the decoder reports 6, and removing two for the padding leaves 4.
    Bytes out(text.size() / 4 * 3 + 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(&out[0]),
                                 reinterpret_cast<const unsigned char *>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0) {
        throw std::runtime_error("OpenSSL rejects the base64 text");
    }
    // EVP_DecodeBlock counts padding as zero bytes; drop them.
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) {
        ++padding;
    }
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
#endif
}

std::vector<std::string> LeftoverImageFiles(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The pictures lie in the process's workspace below the folder.
    for (const auto &entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The size test comes first because size() - 4 would wrap round for a shorter name and
        // compare would throw.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, "_PIC") == 0) {
            names.push_back(name);
        }
    }
    return names;
}

#ifndef _WIN32
namespace {

// The write callback for giflib. UserData is the string given to EGifOpen, and returning count
// reports that all the bytes were taken.
int AppendToBytes(GifFileType *gif, const GifByteType *data, int count) {
    static_cast<Bytes *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

}  // namespace

Bytes MakeGif(int width, int height) {
    Bytes bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendToBytes, &error);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
        }
        EGifPutLine(gif, row.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

Bytes GifWithHiddenComment(const std::string &comment) {
    Bytes gif = MakeGif(16, 16);
    // After the header (6 bytes), the screen (7) and its 4-colour table (12).
    constexpr std::size_t AFTER_COLOR_TABLE = 25;
    Bytes block = "\x21\xFE";
    block += static_cast<char>(comment.size());
    block += comment;
    block += '\0';
    gif.insert(AFTER_COLOR_TABLE, block);
    return gif;
}
#endif

#ifndef _WIN32
ChildProcess::ChildProcess(const std::function<int()> &action, Ending ending) : id(::fork()) {
    if (id == 0) {
        const int result = action();
        if (ending == Ending::AsAProgram) {
            std::exit(result);
        }
        ::_exit(result);
    }
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept : id(other.id), waited(other.waited) {
    other.id = -1;
}

ChildProcess::~ChildProcess() {
    if (Started() && !waited) {
        Kill();
    }
}

int ChildProcess::Wait() {
    if (!Started() || waited) {
        return -1;
    }
    int status = 0;
    while (::waitpid(id, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    waited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
    if (Started() && !waited) {
        ::kill(id, SIGKILL);
        (void)Wait();
    }
}

OtherUser::OtherUser() {
    if (::geteuid() != 0) {
        return;
    }
    static std::mt19937_64 random(std::random_device{}());
    name = "vzvtest" + std::to_string(random() % 1000000000ull);
    const std::string make = "useradd --no-create-home --user-group --shell /usr/sbin/nologin " +
                             name + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return;
    }
    const passwd *entry = ::getpwnam(name.c_str());
    if (entry == nullptr) {
        return;
    }
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    made = true;
}

OtherUser::~OtherUser() {
    // name is set before useradd runs, so removal is also tried when a later step of the
    // constructor failed.
    if (!name.empty() && ::geteuid() == 0) {
        const std::string remove = "userdel " + name + " >/dev/null 2>&1";
        (void)std::system(remove.c_str());  // a user that was never made is not there to go
    }
}

namespace {

// Drops the process to the user's ids and its group alone; false when that fails.
bool BecomeUser(unsigned uid, unsigned gid) {
    const gid_t group = gid;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    return ::setgroups(1, &group) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

}  // namespace

ChildProcess OtherUser::Start(const std::function<void()> &action) const {
    return ChildProcess([&] {
        if (!BecomeUser(uid, gid)) {
            return 125;
        }
        action();
        return 0;
    });
}

// The action's result comes back through a pipe: exit statuses hold only 8 bits.
int OtherUser::Run(const std::function<int()> &action) const {
    int channel[2];
    if (::pipe(channel) != 0) {
        return -1;
    }
    ChildProcess child = Start([&] {
        ::close(channel[0]);
        const int result = action();
        if (::write(channel[1], &result, sizeof result) != sizeof result) {
            ::_exit(126);
        }
    });
    ::close(channel[1]);
    int result = -1;
    const bool received =
        child.Started() && ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    if (child.Wait() != 0 || !received) {
        return -1;
    }
    return result;
}

void OtherUser::Own(const std::string &path) const {
    // lchown changes a symbolic link itself, not the file it points to.
    if (::lchown(path.c_str(), uid, gid) != 0) {
        throw std::runtime_error("cannot give " + path + " to the other user");
    }
}
#endif

}  // namespace vizizovive::testing
