// What the subcommands share: files, the key, code pages, text for display and pictures.
#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "codecs/payload_key.h"

namespace vizizovive::tools {

// A file's bytes, read with shared access; a CommandError names the file (as what, e.g. "input
// file") and the system's reason when it cannot be read.
std::string ReadBytes(const std::string &path, const std::string &what = "file");

// Writes the file whole or not at all, as the library writes its output; a CommandError names
// it on failure.
void WriteBytes(const std::string &path, const std::string &bytes);

// Whether two paths name one file (the same device and inode, through links); false when
// either does not exist.
bool SameFile(const std::string &first, const std::string &second);

// The one key rule of every command: --key when given, else the file that VIZIZOVIVE_KEY_FILE
// names. Neither is a usage error. The key is read and checked here, once, before any input.
class CommandKey {
  public:
    // Adds --key to a command.
    void AddOption(CLI::App &command);
    // Reads the key file into key; a CommandError names the file, where it came from and why.
    void Load(PayloadKey &key) const;
    // Loads the key and makes it the host's key for the conversions that follow.
    void UseForConversions() const;

  private:
    std::string option;
};

// Adds --code-page: only the code pages that the library knows pass (a usage error otherwise).
void AddCodePageOption(CLI::App &command, int &codePage, const std::string &purpose);

// The strict platform decoder; a CommandError says what was being decoded.
std::string DecodeBase64Text(const std::string &text, const std::string &what);

// The value itself, or its first characters and its length when it is long (for terminals).
std::string Shortened(const std::string &value, std::size_t limit = 64);

// Makes codePage the records' code page; 0 keeps the library's default.
void UseCodePage(int codePage);

// Bytes of the given code page as UTF-8; lossless is false when a byte did not convert (it
// becomes U+FFFD).
struct Utf8Text {
    std::string text;
    bool lossless = true;
};
Utf8Text ToUtf8(const std::string &bytes, int codePage);

// UTF-8 text as bytes of the code page. A CommandError names what (e.g. "field 0") and the
// first character that the code page cannot hold, or says that the text is not UTF-8.
std::string FromUtf8(const std::string &text, int codePage, const std::string &what);

// Text for a terminal: control characters (C0, DEL and C1) written as \xNN, so nothing in a
// record can move the cursor or change the terminal's state.
std::string Printable(const std::string &text);

// What a picture's first bytes say: its format and, where known, its dimensions.
struct PictureInfo {
    std::string format;  // "GIF89a", "PNG", ...; empty when unknown
    long width = -1;
    long height = -1;
};
PictureInfo IdentifyPicture(const std::string &bytes);

// What HandWriteDll makes of a picture, found as the conversion finds it: a copy is re-saved
// by SaveGifAsGif in a private temporary folder. A picture that is not re-saved is embedded
// as it is, whatever it hides.
struct ResaveOutcome {
    bool resaved = false;
    std::string bytes;   // the re-saved picture
    std::string reason;  // why it is embedded unchanged
};
ResaveOutcome TryResave(const std::string &picture);

// One line about a picture: its size, format and dimensions where the format is known.
std::string DescribeImage(const std::string &bytes);

// Prints a JSON document on standard output; bytes that are not UTF-8 in its strings become
// U+FFFD rather than stopping the output.
void PrintJson(const nlohmann::ordered_json &document);

// Text broken into lines of at most width characters at spaces, for help texts.
std::string Wrapped(const std::string &text, std::size_t width = 80);

// Bytes as lowercase hexadecimal digits.
std::string HexText(const std::string &bytes);

}  // namespace vizizovive::tools
