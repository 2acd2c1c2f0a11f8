#include "tests/support/test_support.h"

#include <dirent.h>
#include <gif_lib.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "VIZizoVive.h"
#include "codecs/base64_encode.h"
#include "codecs/fields.h"
#include "codecs/rc4.h"
#include "platform/code_page.h"
#include "platform/trace.h"

namespace vizizovive::testing {

namespace {

void RemoveTree(const std::string &path) {
    DIR *folder = ::opendir(path.c_str());
    if (folder != nullptr) {
        while (dirent *entry = ::readdir(folder)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            std::string child = path + "/" + name;
            struct stat status {};
            if (::lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                ::chmod(child.c_str(), 0700);
                RemoveTree(child);
            } else {
                ::unlink(child.c_str());
            }
        }
        ::closedir(folder);
    }
    ::rmdir(path.c_str());
}

std::mutex traceLock;
std::vector<std::string> capturedLines;

void CaptureLine(const char *line) {
    std::lock_guard<std::mutex> guard(traceLock);
    capturedLines.emplace_back(line);
}

}  // namespace

ScratchFolder::ScratchFolder() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/vzv-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = name.data();
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(path_);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    DIR *folder = ::opendir(path_.c_str());
    if (folder == nullptr) {
        return names;
    }
    while (dirent *entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(folder);
    return names;
}

Bytes TestKeyBytes() {
    Bytes key(PAYLOAD_KEY_LENGTH, '\0');
    for (std::size_t i = 0; i < key.size(); ++i) {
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
    ForgetHostPayloadKey();
}

CodePageScope::CodePageScope(int codePage) {
    platform::SetActiveCodePage(codePage);
}

CodePageScope::~CodePageScope() {
    platform::SetActiveCodePage(936);
}

TraceCapture::TraceCapture() {
    std::lock_guard<std::mutex> guard(traceLock);
    capturedLines.clear();
    platform::SetTraceSink(CaptureLine);
}

TraceCapture::~TraceCapture() {
    platform::SetTraceSink(nullptr);
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> guard(traceLock);
    return capturedLines;
}

std::string WrapPayload(const Bytes &plain, const Bytes &key) {
    Bytes cipher = plain;
    Rc4Transform(reinterpret_cast<unsigned char *>(&cipher[0]), cipher.size(),
                 reinterpret_cast<const unsigned char *>(key.data()), key.size());
    return Base64Encode(cipher);
}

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
        if (i > 0) {
            plain += FIELD_SEPARATOR;
        }
        if (i == 17) {
            plain += WrapPayload(signature);
        } else if (i == 20) {
            plain += WrapPayload(image);
        } else {
            plain += fields[i];
        }
    }
    return plain;
}

std::string SealRecord::InputText() const {
    return WrapPayload(Plain());
}

Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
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
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

Bytes DecodeBase64WithOpenSsl(const std::string &text) {
    if (text.empty()) {
        return Bytes();
    }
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
}

std::vector<std::string> LeftoverImageFiles(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, "_PIC") == 0) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

namespace {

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

}  // namespace vizizovive::testing
