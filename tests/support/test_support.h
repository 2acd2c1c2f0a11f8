// Helpers shared by the tests: scratch folders, the test key, records made as a producer
// makes them, captured trace lines and an outside base64 decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codecs/payload_key.h"

namespace vizizovive::testing {

using Bytes = std::string;

// A fresh folder that is removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const;

  private:
    std::string path_;
};

// A fixed key that no producer uses: the bytes (i * 7 + 3) mod 256.
Bytes TestKeyBytes();

// Sets the test key as the host key for the lifetime of the object, then forgets it.
class HostKeyScope {
  public:
    HostKeyScope();
    ~HostKeyScope();
};

// Sets the active code page for the lifetime of the object, then restores 936.
class CodePageScope {
  public:
    explicit CodePageScope(int codePage);
    ~CodePageScope();
};

// Collects every trace line written while it lives.
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> Lines() const;
};

// As a producer: RC4 under the key, then base64.
std::string WrapPayload(const Bytes &plain, const Bytes &key = TestKeyBytes());

// The 21 fields of a record that converts, with the given image and signature.
struct SealRecord {
    std::vector<Bytes> fields;
    Bytes image;
    Bytes signature;

    SealRecord();
    // The plain record: fields joined with the separator, 17 and 20 wrapped.
    Bytes Plain() const;
    // The input file's text.
    std::string InputText() const;
};

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &bytes);
bool FileExists(const std::string &path);

// OpenSSL's base64 decoder, an outside judge of our encoder.
Bytes DecodeBase64WithOpenSsl(const std::string &text);

// Names in the temporary folder that end in "_PIC".
std::vector<std::string> LeftoverImageFiles(const std::string &folder);

// A small GIF made with giflib: width x height, palette of 4 colours, pixels (x + y) % 4.
Bytes MakeGif(int width, int height);

}  // namespace vizizovive::testing
