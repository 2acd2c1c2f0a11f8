// Helpers shared by the tests: scratch folders, the test key, records made as a producer
// makes them, captured trace lines and an outside base64 decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "secrets/payload_key.h"

namespace vizizovive::testing {

using Bytes = std::string;

// The system's words for a missing file. Windows words them in its own language, so there the
// tests look only for the file's name.
#ifdef _WIN32
constexpr char MISSING_FILE_REASON[] = "";
#else
constexpr char MISSING_FILE_REASON[] = "No such file or directory";
#endif

// A fresh folder that is removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &Path() const { return folderPath; }
    std::string File(const std::string &name) const {
#ifdef _WIN32
        return folderPath + "\\" + name;
#else
        return folderPath + "/" + name;
#endif
    }
    std::vector<std::string> Names() const;

  private:
    std::string folderPath;
};

// A fixed key that no producer uses: the bytes (i * 7 + 3) mod 256.
Bytes TestKeyBytes();

// Sets the test key as the host key for the lifetime of the object, then forgets it.
class HostKeyScope {
  public:
    HostKeyScope();
    ~HostKeyScope();
};

// Sets the active code page for the lifetime of the object, then restores 936; inactive for a
// code page the library refuses.
class CodePageScope {
  public:
    explicit CodePageScope(int codePage);
    ~CodePageScope();
    bool Active() const { return isActive; }

  private:
    bool isActive;
};

// Every system takes the known code pages: a refused one is the test's own mistake.
#define REQUIRE_CODE_PAGE(scope) \
    ASSERT_TRUE((scope).Active()) << "the library refused the code page"

// Environment variables of the process, on both platforms.
void SetEnvironment(const std::string &name, const std::string &value);
void UnsetEnvironment(const std::string &name);
// False when the variable is not set.
bool GetEnvironment(const std::string &name, std::string &value);

// Points the platform's temporary folder at folder (TMPDIR on POSIX, TMP and TEMP on Windows)
// and restores the former setting when it goes.
class TempFolderScope {
  public:
    explicit TempFolderScope(const std::string &folder);
    ~TempFolderScope();

  private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> savedSettings;
};

// Collects every trace line written while it lives.
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> Lines() const;
    // Forgets the lines so far.
    void Clear();
};

// As a producer: RC4 under the key, then base64.
std::string WrapPayload(const Bytes &plain, const Bytes &key = TestKeyBytes());

// The 21 fields of a record that converts, with the given image and signature.
struct SealRecord {
    std::vector<Bytes> fields;
    Bytes image;
    Bytes signature;
    // When set, fields 17 and 20 hold these texts as they are instead of wrapped payloads.
    bool rawPayloadFields = false;
    Bytes rawSignatureField;
    Bytes rawImageField;
    // The producer's key for the record and its payloads.
    Bytes key = TestKeyBytes();

    SealRecord();
    // The plain record: fields joined with the separator, 17 and 20 wrapped.
    Bytes Plain() const;
    // The input file's text.
    std::string InputText() const;
};

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &bytes);
bool FileExists(const std::string &path);

// A base64 decoder that nobody here wrote, to judge our encoder: OpenSSL's on POSIX, the
// system's CryptStringToBinaryA on Windows.
Bytes DecodeBase64Outside(const std::string &text);

// Names in the temporary folder and the folders below it that end in "_PIC".
std::vector<std::string> LeftoverImageFiles(const std::string &folder);

#ifndef _WIN32
// A small GIF made with giflib: width x height, palette of 4 colours, pixels (x + y) % 4.
Bytes MakeGif(int width, int height);
// MakeGif(16, 16) with a comment that the re-save drops, as a seal picture may hide one.
Bytes GifWithHiddenComment(const std::string &comment);
#endif

#ifndef _WIN32
// A child process of the test, ended and waited for when the object goes, however the test
// ends: a child left running holds the test runner's output pipe, and the whole run would wait
// for it. The child runs action and exits with its result; it must not use gtest's assertions.
class ChildProcess {
  public:
    // How the child ends once action returns: at once (_exit), or as a program ends (exit),
    // running what the libraries registered to run at exit.
    enum class Ending { Immediate, AsAProgram };
    explicit ChildProcess(const std::function<int()> &action, Ending ending = Ending::Immediate);
    ~ChildProcess();
    ChildProcess(ChildProcess &&other) noexcept;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ChildProcess &operator=(ChildProcess &&) = delete;

    // False when fork failed.
    bool Started() const { return id > 0; }
    int Id() const { return id; }
    // Waits for the child's end: its exit status, or -1 when it did not exit normally.
    int Wait();
    // Kills the child and waits for it.
    void Kill();

  private:
    int id;
    bool waited = false;
};

// A second, unprivileged local user, made for the test and removed with everything it owns
// when the object goes. Only root can make one: Available() is false otherwise.
class OtherUser {
  public:
    OtherUser();
    ~OtherUser();
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    bool Available() const { return made; }
    unsigned Uid() const { return uid; }
    unsigned Gid() const { return gid; }
    // Runs action in a child process as this user (its own groups only) and returns the
    // action's result, or -1 when the child did not end normally.
    int Run(const std::function<int()> &action) const;
    // Starts action in a child process as this user and returns at once; the child is ended
    // when the object goes, unless the caller waited for it.
    ChildProcess Start(const std::function<void()> &action) const;
    // Gives path (a file or a folder) to this user.
    void Own(const std::string &path) const;

  private:
    std::string name;
    unsigned uid = 0;
    unsigned gid = 0;
    bool made = false;
};

// Skips the test where no second user can be made.
#define REQUIRE_OTHER_USER(user)                                          \
    do {                                                                  \
        if (!(user).Available())                                          \
            GTEST_SKIP() << "a second local user needs root and useradd"; \
    } while (false)
#endif

// Deletes a file; false when there was none.
bool RemoveFile(const std::string &path);

}  // namespace vizizovive::testing
