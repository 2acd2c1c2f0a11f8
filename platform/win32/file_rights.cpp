#include "platform/win32/file_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/win32/wide_path.h"

namespace vizizovive::platform {

namespace {

// What lets an account change the file's bytes, or its rights and so its bytes.
constexpr ACCESS_MASK RIGHTS_THAT_CHANGE =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct LocalFreeing {
    void operator()(void *memory) const { LocalFree(memory); }
};

// The process's user, copied out of its token; empty when the token cannot be read.
std::vector<unsigned char> ProcessUser() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!read) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    return std::vector<unsigned char>(static_cast<unsigned char *>(sid),
                                      static_cast<unsigned char *>(sid) + GetLengthSid(sid));
}

// The process's user, SYSTEM and the Administrators: who may own a secret file, as a POSIX
// one may belong to the process's user or root.
bool IsTrustedOwner(PSID sid, const std::vector<unsigned char> &user) {
    return (!user.empty() && EqualSid(sid, const_cast<unsigned char *>(user.data()))) ||
           IsWellKnownSid(sid, WinLocalSystemSid) ||
           IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Who may write a secret file besides: its owner.
bool IsTrustedWriter(PSID sid, PSID owner, const std::vector<unsigned char> &user) {
    return EqualSid(sid, owner) || IsTrustedOwner(sid, user);
}

// "DOMAIN\name" or "name" of an account, else its SID as text.
std::string AccountName(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) {
        const std::wstring whole =
            domainLength > 0 && use == SidTypeUser ? std::wstring(domain) + L"\\" + name : name;
        return AnsiPath(whole);
    }
    wchar_t *text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        const std::unique_ptr<wchar_t, LocalFreeing> freed(text);
        return AnsiPath(text);
    }
    return "an unknown account";
}

// The first account that the DACL lets change the file and that is not trusted, or "".
std::string FirstUntrustedWriter(const ACL *dacl, PSID owner,
                                 const std::vector<unsigned char> &user) {
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void *entry = nullptr;
        if (!GetAce(const_cast<ACL *>(dacl), index, &entry)) {
            continue;
        }
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        if ((allowed->Mask & RIGHTS_THAT_CHANGE) != 0 && !IsTrustedWriter(sid, owner, user)) {
            return AccountName(sid);
        }
    }
    return "";
}

}  // namespace

std::string SecretFileRightsRefusal(HANDLE file) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return "its rights cannot be read (Windows error " + std::to_string(error) + ")";
    }
    const std::unique_ptr<void, LocalFreeing> freed(descriptor);
    const std::vector<unsigned char> user = ProcessUser();
    if (dacl == nullptr) {
        return "may be written by other users than its owner (it has no access list, which lets "
               "everyone); whoever can write it can make records that convert: give it one that "
               "only its owner may write (icacls FILE /inheritance:r /grant:r %USERNAME%:F)";
    }
    const std::string writer = FirstUntrustedWriter(dacl, owner, user);
    if (!writer.empty()) {
        return "may be written by other users than its owner (" + writer +
               "); whoever can write it can make records that convert: remove their write "
               "access (icacls FILE /inheritance:r /grant:r %USERNAME%:F)";
    }
    if (!IsTrustedOwner(owner, user)) {
        return "belongs to another user (" + AccountName(owner) +
               "), who can change it; it must belong to this process's user, SYSTEM or the "
               "Administrators";
    }
    return "";
}

}  // namespace vizizovive::platform
