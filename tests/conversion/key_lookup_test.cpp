#include "conversion/key_lookup.h"
#include "secrets/host_key.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>

#include "VIZizoVive.h"
#include "platform/error.h"
#include "platform/module_path.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

using testing::Bytes;

Bytes KeyOf(char fill) {
    return Bytes(PAYLOAD_KEY_LENGTH, fill);
}

// Copies the key out as Bytes so that it compares directly with KeyOf. A failed lookup leaves as
// the exception LoadPayloadKey throws, which LoadError turns into text.
Bytes Loaded() {
    PayloadKey key;
    LoadPayloadKey(key);
    return Bytes(reinterpret_cast<const char *>(key.Bytes()), PAYLOAD_KEY_LENGTH);
}

// Each test sets the sources it needs and leaves none behind.
class PayloadKeySources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing before the test as well keeps a variable inherited from the calling shell from
        // answering in place of the source under test.
        ForgetHostPayloadKey();
        testing::UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE);
    }
    void TearDown() override {
        ForgetHostPayloadKey();
        testing::UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE);
    }

    std::string LoadError() {
        try {
            Loaded();
        } catch (const platform::PlatformError &error) {
            return error.what();
        }
        // A load that succeeds gives an empty text, so a test that searches it for a path or a
        // problem fails.
        return "";
    }

    testing::ScratchFolder folder;
    // This path lies outside the scratch folder, so a test that writes it must also remove it.
    const std::string besideLibrary = platform::ModuleFolder() + PAYLOAD_KEY_FILE_NAME;
};

// The only test that touches the file beside the library, so parallel runs do not race on it.
TEST_F(PayloadKeySources, HostKeyComesFirstThenTheVariableThenTheFileBesideTheLibrary) {
    testing::RemoveFile(besideLibrary);
    const std::string systemFolder = folder.File("etc-vizizovive");
    std::filesystem::create_directory(systemFolder);
    platform::SetSystemKeyFolder(systemFolder.c_str());
    const std::string error = LoadError();
    EXPECT_NE(error.find("\"" + besideLibrary + "\""), std::string::npos) << error;

#ifndef _WIN32
    // With none beside the library, the system's key folder holds it.
    testing::WriteFile(systemFolder + "/" + PAYLOAD_KEY_FILE_NAME, KeyOf('S'));
    EXPECT_EQ(Loaded(), KeyOf('S'));
#endif
    testing::WriteFile(besideLibrary, KeyOf('L'));
    EXPECT_EQ(Loaded(), KeyOf('L'));
    platform::SetSystemKeyFolder(nullptr);

    const std::string named = folder.File("named.key");
    testing::WriteFile(named, KeyOf('E'));
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, named);
    EXPECT_EQ(Loaded(), KeyOf('E'));

    Bytes host = KeyOf('H');
    ASSERT_EQ(KTSetPayloadKey(reinterpret_cast<const unsigned char *>(host.data()), 360), 0);
    EXPECT_EQ(Loaded(), host);
    testing::RemoveFile(besideLibrary);
}

TEST_F(PayloadKeySources, HostKeyOfAnotherLengthIsRefusedAndTheFormerKeyStays) {
    Bytes host = KeyOf('H');
    const auto *bytes = reinterpret_cast<const unsigned char *>(host.data());
    ASSERT_EQ(KTSetPayloadKey(bytes, 360), 0);
    // Filled unlike the key in force, so a refused call that had stored any of its bytes would
    // show in the last comparison.
    Bytes other = KeyOf('X');
    const auto *otherBytes = reinterpret_cast<const unsigned char *>(other.data());
    EXPECT_NE(KTSetPayloadKey(otherBytes, 359), 0);
    EXPECT_NE(KTSetPayloadKey(otherBytes, 361), 0);
    EXPECT_NE(KTSetPayloadKey(otherBytes, 0), 0);
    // A null pointer is accepted with length 0 alone; with the full length it is refused like a
    // wrong length.
    EXPECT_NE(KTSetPayloadKey(nullptr, 360), 0);
    EXPECT_EQ(Loaded(), host);
}

// A null key of length 0 drops the host's key: the key file is the key again, and the call
// reports success.
TEST_F(PayloadKeySources, ANullHostKeyDropsTheKeyAndTheFileIsUsedAgain) {
    const std::string named = folder.File("named.key");
    testing::WriteFile(named, KeyOf('E'));
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, named);
    Bytes host = KeyOf('H');
    ASSERT_EQ(KTSetPayloadKey(reinterpret_cast<const unsigned char *>(host.data()), 360), 0);
    // Shows that the host key was in force, so the 'E' read after the drop is the drop's doing.
    ASSERT_EQ(Loaded(), host);
    EXPECT_EQ(KTSetPayloadKey(nullptr, 0), 0);
    EXPECT_EQ(Loaded(), KeyOf('E'));
    EXPECT_EQ(KTSetPayloadKey(nullptr, 0), 0) << "dropping no key is no error";
}

struct BadKeyFile {
    const char *name;
    std::size_t size;  // bytes written; npos for no file at all
    const char *problem;
};

class BadKeyFiles : public PayloadKeySources, public ::testing::WithParamInterface<BadKeyFile> {};

// The error names the file and the problem, and never shows a key byte.
TEST_P(BadKeyFiles, AreErrorsThatNameTheFile) {
    const std::string path = folder.File(GetParam().name);
    // npos skips the write, so the path names nothing; size 0 still makes a file, an empty one.
    if (GetParam().size != std::string::npos) {
        testing::WriteFile(path, Bytes(GetParam().size, 'Q'));
    }
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, path);
    const std::string error = LoadError();
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
    EXPECT_EQ(error.find("QQ"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, BadKeyFiles,
                         ::testing::Values(BadKeyFile{"missing.key", std::string::npos,
                                                      testing::MISSING_FILE_REASON},
                                           BadKeyFile{"short.key", 359, "holds 359 bytes"},
                                           BadKeyFile{"long.key", 361, "holds 361 bytes"},
                                           BadKeyFile{"empty.key", 0, "holds 0 bytes"}));

#ifdef _WIN32
// On Windows the access list says who may write: a key file that another account may write is
// refused, naming it, as a POSIX one whose mode lets others write.
struct WritingAccount {
    const char *name;
    WELL_KNOWN_SID_TYPE account;
};

class KeyFileWrittenByAnotherAccount : public PayloadKeySources,
                                       public ::testing::WithParamInterface<WritingAccount> {};

// The file's access list becomes: its owner (the process's user) everything, the account
// write.
void LetWrite(const std::string &path, WELL_KNOWN_SID_TYPE account) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(account, nullptr, sid, &sidSize));
    EXPLICIT_ACCESS_A access[2] = {};
    BuildExplicitAccessWithNameA(&access[0], const_cast<char *>("CURRENT_USER"), GENERIC_ALL,
                                 SET_ACCESS, NO_INHERITANCE);
    access[1].grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
    access[1].grfAccessMode = SET_ACCESS;
    access[1].grfInheritance = NO_INHERITANCE;
    access[1].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access[1].Trustee.ptstrName = reinterpret_cast<char *>(sid);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(2, access, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    const DWORD set =
        SetNamedSecurityInfoA(const_cast<char *>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
}

// Whether the file's access list holds an entry for the account: Wine keeps a file's rights in
// its Unix mode, where only Everyone (the others' bits) has a place.
bool HasEntryFor(const std::string &path, WELL_KNOWN_SID_TYPE account) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool found = false;
    for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount && !found; ++index) {
        void *entry = nullptr;
        found = GetAce(dacl, index, &entry) &&
                static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                IsWellKnownSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, account);
    }
    LocalFree(descriptor);
    return found;
}

TEST_P(KeyFileWrittenByAnotherAccount, IsRefusedNamingTheAccount) {
    const std::string path = folder.File(std::string(GetParam().name) + ".key");
    testing::WriteFile(path, KeyOf('W'));
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, path);
    EXPECT_EQ(Loaded(), KeyOf('W'));  // its owner's alone to write, as made
    LetWrite(path, GetParam().account);
    if (!HasEntryFor(path, GetParam().account)) {
        GTEST_SKIP() << "this system keeps no access entry for " << GetParam().name
                     << " on a file (Wine keeps only what a Unix mode holds)";
    }
    const std::string error = LoadError();
    EXPECT_NE(error.find("\"" + path + "\": may be written by other users than its owner ("),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(GetParam().name), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyFileWrittenByAnotherAccount,
                         ::testing::Values(WritingAccount{"Everyone", WinWorldSid},
                                           WritingAccount{"Users", WinBuiltinUsersSid},
                                           WritingAccount{"Authenticated Users",
                                                          WinAuthenticatedUserSid}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
#endif

#ifndef _WIN32
// A key file that someone else could have written is no key: whoever can write it can make
// records that convert. Neither is something that is not a file, which must not hang the call.
struct UnsafeKeyFile {
    const char *name;
    void (*make)(const std::string &path);
    const char *problem;
};

class UnsafeKeyFiles : public PayloadKeySources,
                       public ::testing::WithParamInterface<UnsafeKeyFile> {};

TEST_P(UnsafeKeyFiles, AreRefusedSayingWhy) {
    const std::string path = folder.File(std::string(GetParam().name) + ".key");
    GetParam().make(path);
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, path);
    const std::string error = LoadError();
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
}

// chmod sets the exact mode whatever the umask. ASSERT_EQ needs a function that returns void, and
// on failure leaves this function but not the calling test.
void KeyWithMode(const std::string &path, mode_t mode) {
    testing::WriteFile(path, KeyOf('Q'));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Both modes have a write bit outside the owner's: 0620 has the group's (020), 0666 also the
// others' (002). Opening a pipe without a writer can block, and /dev/zero has no end. The names
// become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsafeKeyFiles,
    ::testing::Values(
        UnsafeKeyFile{"WorldWritable", [](const std::string &p) { KeyWithMode(p, 0666); },
                      "may be written by other users than its owner (mode 0666)"},
        UnsafeKeyFile{"GroupWritable", [](const std::string &p) { KeyWithMode(p, 0620); },
                      "(mode 0620)"},
        UnsafeKeyFile{"Fifo", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                      "is not a regular file"},
        UnsafeKeyFile{"Device",
                      [](const std::string &p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
                      "is not a regular file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PayloadKeySources, AKeyFileOfAnotherUserIsRefusedAndOneOfRootIsTaken) {
    testing::OtherUser other;
    REQUIRE_OTHER_USER(other);
    const std::string path = folder.File("theirs.key");
    KeyWithMode(path, 0644);
    other.Own(path);
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, path);
    const std::string error = LoadError();
    EXPECT_NE(error.find("belongs to another user (uid " + std::to_string(other.Uid())),
              std::string::npos)
        << error;
    // A key of root's is taken by another user's process.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(other.Run([&] {
        try {
            return Loaded() == KeyOf('Q') ? 0 : 1;
        } catch (const platform::PlatformError &) {
            return 2;
        }
    }),
              0);
}

// The file's owner is judged against the process's effective user, whose rights it reads with:
// a host that took another user's identity (seteuid) reads that user's key, and a setuid host
// started by that user does not.
struct IdentityCase {
    const char *name;
    bool otherIsEffective;  // else the other user is the real user and root the effective one
    bool keyTaken;
};

class KeyFileOwnerByIdentity : public PayloadKeySources,
                               public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(KeyFileOwnerByIdentity, IsTheEffectiveUser) {
    testing::OtherUser other;
    REQUIRE_OTHER_USER(other);
    const std::string path = folder.File("theirs.key");
    KeyWithMode(path, 0600);
    other.Own(path);
    ::chmod(folder.Path().c_str(), 0755);
    testing::SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, path);
    const uid_t theirs = other.Uid();
    testing::ChildProcess child([&] {
        const int changed =
            GetParam().otherIsEffective ? ::setresuid(0, theirs, 0) : ::setresuid(theirs, 0, 0);
        if (changed != 0) {
            return 3;
        }
        const std::string error = LoadError();
        if (error.empty()) {
            return Loaded() == KeyOf('Q') ? 0 : 4;
        }
        return error.find("belongs to another user") != std::string::npos ? 1 : 5;
    });
    EXPECT_EQ(child.Wait(), GetParam().keyTaken ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyFileOwnerByIdentity,
                         ::testing::Values(IdentityCase{"EffectiveUsersKeyIsTaken", true, true},
                                           IdentityCase{"RealUsersKeyIsRefused", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

TEST(PayloadKey, WipeSecretClearsTheBytes) {
    // No byte starts as zero, so one that was skipped would show.
    unsigned char secret[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    WipeSecret(secret, sizeof secret);
    for (unsigned char byte : secret) {
        EXPECT_EQ(byte, 0);
    }
}

}  // namespace
}  // namespace vizizovive
