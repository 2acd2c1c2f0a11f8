/*
 * Connects the commands to files, codecs and libraries: it reads and writes whole files, handles
 * the key and code page options, converts text, reads picture headers and formats output. Errors
 * from the platform layer are thrown again as CommandError with wording for the user. The re-save
 * test joins several of these parts: it writes the picture into a private folder, lets
 * HandWriteDll rewrite it there, and then reads the result back or turns the error code into a
 * reason. Payload key and code page are passed to the library through its own setters.
 */
#include "tools/tool_support.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "codecs/base64_decode.h"
#include "VIZizoVive.h"
#include "conversion/key_lookup.h"
#include "HandWriteDll.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "tools/commands.h"

namespace vizizovive::tools {

// The message is put together from the file's role (what), its path and the bare reason, for
// example: output file "a.txt": and then the reason.
std::string ReadBytes(const std::string &path, const std::string &what) {
    try {
        // The command's own reads never keep other readers out.
        return platform::ReadWholeFile(path.c_str(), platform::OpenMode::ReadShared);
    } catch (const platform::FileError &error) {
        throw CommandError(what + " \"" + path + "\": " + error.Reason());
    }
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    try {
        platform::WriteFileWhole(path.c_str(), bytes);
    } catch (const platform::PlatformError &error) {
        throw CommandError(error.what());
    }
}

// Compares device and inode numbers, so different spellings of a path, hard links and symbolic
// links to one file all match. If either path cannot be examined the answer is false, which
// includes an output that does not exist yet.
bool SameFile(const std::string &first, const std::string &second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string DecodeBase64Text(const std::string &text, const std::string &what) {
    // The decoder is called twice: without a buffer it only reports the size needed, and then it
    // fills a string of that size. The size starts at 0, so a decoder that sets nothing counts as
    // a failure too.
    std::uint32_t size = 0;
    const auto length = static_cast<std::uint32_t>(text.size());
    DecodeBase64(text.c_str(), length, nullptr, &size);
    if (size == 0) {
        throw CommandError(what + " is not base64 text");
    }
    std::string bytes(size, '\0');
    DecodeBase64(text.c_str(), length, reinterpret_cast<unsigned char *>(&bytes[0]), &size);
    // The second call sets size again, and the string is cut to that count so that no filler zeros
    // stay at its end.
    bytes.resize(size);
    return bytes;
}

std::string Shortened(const std::string &value, std::size_t limit) {
    if (value.size() <= limit) {
        return value;
    }
    // A value of 200 bytes at limit 64 gives its first 48 bytes and "... (200 bytes)". The limit
    // must not be below 16, because the subtraction is unsigned.
    return value.substr(0, limit - 16) + "... (" + std::to_string(value.size()) + " bytes)";
}

// The parser writes into this object's option field, so the object must outlive the parse. The
// field stays empty when --key is not given, which sends Load to the environment.
void CommandKey::AddOption(CLI::App &command) {
    command.add_option("--key", option,
                       "payload key file of 360 bytes (default: the file that "
                       "$VIZIZOVIVE_KEY_FILE names)");
}

// --key wins over the environment variable, and a variable that is set but empty counts as not
// set. No key at all is a UsageError; a key file that cannot be used is a CommandError that says
// which of the two sources named it.
void CommandKey::Load(PayloadKey &key) const {
    const char *variable = std::getenv(PAYLOAD_KEY_FILE_VARIABLE);
    const bool fromOption = !option.empty();
    if (!fromOption && (variable == nullptr || *variable == '\0')) {
        throw UsageError("no payload key: give --key FILE or set VIZIZOVIVE_KEY_FILE");
    }
    // The library's own reading of a key file, so the command holds it to the same rule.
    try {
        // The variable is turned into a string only when the option is empty, and in that case the
        // test above has ruled out null.
        ReadPayloadKeyFile(fromOption ? option : variable, key);
    } catch (const platform::PlatformError &error) {
        throw CommandError(std::string(error.what()) +
                           (fromOption ? " (from --key)" : " (from VIZIZOVIVE_KEY_FILE)"));
    }
}

// Load throws when there is no usable key, so the library's setting changes only with a complete
// key in hand.
void CommandKey::UseForConversions() const {
    PayloadKey key;
    Load(key);
    // Load took only a key of PAYLOAD_KEY_LENGTH bytes, the one length KTSetPayloadKey takes.
    (void)KTSetPayloadKey(key.Bytes(), static_cast<int>(PAYLOAD_KEY_LENGTH));
}

void AddCodePageOption(CLI::App &command, int &codePage, const std::string &purpose) {
    // The returned text is the error message, and an empty one accepts the value. A text that is
    // not a whole number fails in the cast and gets the same message as an unknown code page.
    const CLI::Validator known(
        [](std::string &text) -> std::string {
            int value = 0;
            if (!CLI::detail::lexical_cast(text, value) || !platform::IsKnownCodePage(value)) {
                return "code page " + text +
                       " is not one the library knows (932, 936, 949, 950, 1361, or a "
                       "single-byte Windows code page such as 1252)";
            }
            return std::string();
        },
        "CODEPAGE");
    command.add_option("--code-page", codePage, purpose + " (default 936)")->check(known);
}

void UseCodePage(int codePage) {
    // The option's check let through only code pages that KTSetCodePage takes.
    if (codePage != 0) {
        (void)KTSetCodePage(codePage);
    }
}

namespace {

// The name iconv knows a Windows code page by.
std::string IconvName(int codePage) {
    if (codePage == 1361) {
        return "JOHAB";
    }
    if (codePage == 20127) {
        return "ASCII";
    }
    // The difference is the part number of the standard: 28591 gives "ISO-8859-1" and 28605 gives
    // "ISO-8859-15". Other numbers, such as 936, get the "CP" prefix.
    if (codePage >= 28591 && codePage <= 28605) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

// Ties an iconv handle to a scope, so it is closed on every way out, including the throws in
// FromUtf8. It cannot be copied, because each copy would close the same handle.
class Converter {
  public:
    Converter(const std::string &to, const std::string &from)
        : handle(iconv_open(to.c_str(), from.c_str())) {
        if (handle == reinterpret_cast<iconv_t>(-1)) {
            throw CommandError("this system cannot convert " + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(handle); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts from in onward into out; false (in at the byte that stopped it) when a byte does
    // not convert.
    bool Run(const char *&in, std::size_t &inLeft, std::string &out) {
        // The output room grows with the input, 3 bytes giving 28, so that one call can take all
        // of it. Running out of room would look to the callers like a byte that does not convert.
        std::vector<char> room(inLeft * 4 + 16);
        char *next = room.data();
        std::size_t outLeft = room.size();
        char *input = const_cast<char *>(in);
        const std::size_t result = iconv(handle, &input, &inLeft, &next, &outLeft);
        in = input;
        // What was converted before a failure is kept, so a caller that skips the bad byte can go
        // on appending to the same string.
        out.append(room.data(), static_cast<std::size_t>(next - room.data()));
        // A failure with nothing left over counts as done. False thus promises that in points at
        // an unread byte, which ToUtf8 and FromUtf8 rely on.
        return result != static_cast<std::size_t>(-1) || inLeft == 0;
    }

  private:
    iconv_t handle;
};

// The UTF-8 character at text[at] and its length; 0 when the bytes there are not UTF-8.
std::size_t Utf8CharacterLength(const std::string &text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Bytes that cannot start a character give 0: 0x80 to 0xBF, the overlong leads 0xC0 and 0xC1,
    // and 0xF5 upward. For E4 B8 AD the lead gives 3, and both later bytes have 10 as their top
    // bits.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    // A character cut off by the end of the text is refused here, before the loop would read past
    // it.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

Utf8Text ToUtf8(const std::string &bytes, int codePage) {
    Converter converter("UTF-8", IconvName(codePage));
    Utf8Text converted;
    const char *in = bytes.data();
    std::size_t inLeft = bytes.size();
    // Only the one byte at which iconv stopped is replaced; the byte after it is tried afresh, as
    // it may be a valid character by itself. Every round uses up at least one byte, so the loop
    // ends.
    while (!converter.Run(in, inLeft, converted.text)) {
        converted.text += "\xEF\xBF\xBD";  // U+FFFD for a byte that does not convert
        converted.lossless = false;
        ++in;
        --inLeft;
    }
    return converted;
}

std::string FromUtf8(const std::string &text, int codePage, const std::string &what) {
    Converter converter(IconvName(codePage), "UTF-8");
    std::string bytes;
    const char *in = text.data();
    std::size_t inLeft = text.size();
    if (converter.Run(in, inLeft, bytes)) {
        return bytes;
    }
    const auto at = static_cast<std::size_t>(in - text.data());
    // Tells the two causes apart: 0 means that the input is malformed, while any other length
    // means a well-formed character that the target code page lacks, which can then be quoted
    // whole in the message.
    const std::size_t length = Utf8CharacterLength(text, at);
    if (length == 0) {
        throw CommandError(what + ": the text is not UTF-8 (at byte " + std::to_string(at) +
                           "); give other bytes as {\"hex\": \"...\"}");
    }
    throw CommandError(what + ": code page " + std::to_string(codePage) +
                       " cannot hold the character \"" + text.substr(at, length) +
                       "\"; give its bytes as {\"hex\": \"...\"} or choose --code-page");
}

std::string Printable(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls show up in UTF-8 as 0xC2 and a byte from 0x80 to 0x9F. The size test keeps
        // the look ahead inside the text when 0xC2 is the last byte.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            char escaped[8];
            // For a C1 control the index moves on here, so its second byte is not looked at again.
            // Tabs and line breaks are escaped as well: a line feed becomes "\x0A".
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          c1 ? static_cast<unsigned char>(text[++i]) : byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

namespace {

// Reads two bytes without a bounds check, so the caller must have made sure that at + 1 is inside
// the string. The casts stop a byte of 0x80 or more from being sign-extended. 40 01 gives 320.
unsigned LittleEndian16(const std::string &b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

unsigned BigEndian16(const std::string &b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

// Widened before the shift and joined from two halves: 00 00 02 80 gives 640. The caller must
// provide four bytes from at.
unsigned long BigEndian32(const std::string &b, std::size_t at) {
    return (static_cast<unsigned long>(BigEndian16(b, at)) << 16) | BigEndian16(b, at + 2);
}

// The first start-of-frame marker of a JPEG holds its height and width.
void ReadJpegDimensions(const std::string &b, PictureInfo &info) {
    // Starts behind the two-byte start marker and goes from segment to segment. If the data ends
    // or a segment does not start with 0xFF before a frame is found, info keeps the width and
    // height it came with.
    std::size_t at = 2;
    while (at + 9 < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        // C4, C8 and CC lie in the same range but do not start a frame: they are Huffman tables, a
        // reserved code and arithmetic coding conditions.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Marker, segment length and sample precision take the first five bytes; height comes
            // next and then width. The last byte read is at + 8, which the loop's condition
            // covers.
            info.height = BigEndian16(b, at + 5);
            info.width = BigEndian16(b, at + 7);
            return;
        }
        // The stored length counts its own two bytes but not the marker's, so a segment of length
        // 16 at offset 2 leads to offset 20. The step is at least 2, so the walk moves forward
        // even when the length is 0.
        at += 2 + BigEndian16(b, at + 2);
    }
}

}  // namespace

// Goes by the leading bytes only, so a picture cut short after its header is still recognized.
// Each size test covers the last fixed offset that its branch reads: byte 9 for GIF, 23 for PNG
// and 25 for BMP. When nothing matches, the format stays empty.
PictureInfo IdentifyPicture(const std::string &b) {
    PictureInfo info;
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        // The format is the signature with its version, "GIF87a" or "GIF89a", so code that asks
        // for a GIF has to compare the first three characters.
        info = {b.substr(0, 6), LittleEndian16(b, 6), LittleEndian16(b, 8)};
    } else if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        info = {"PNG", static_cast<long>(BigEndian32(b, 16)),
                static_cast<long>(BigEndian32(b, 20))};
    } else if (b.size() >= 4 && b.compare(0, 2, "\xFF\xD8") == 0) {
        info.format = "JPEG";
        ReadJpegDimensions(b, info);
    } else if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
        info = {"BMP", static_cast<long>(LittleEndian16(b, 18) | (LittleEndian16(b, 20) << 16)),
                static_cast<long>(LittleEndian16(b, 22) | (LittleEndian16(b, 24) << 16))};
    }
    return info;
}

namespace {

std::string WhyNotResaved(int code, const std::string &picture) {
    switch (code) {
        case HW_ERROR_NOT_GIF: {
            const PictureInfo info = IdentifyPicture(picture);
            // Data with a GIF signature that was refused all the same, and data of no known
            // format, share one answer; a PNG gives "a PNG, not a GIF".
            return info.format.empty() || info.format.compare(0, 3, "GIF") == 0
                       ? "not a GIF that decodes"
                       : "a " + info.format + ", not a GIF";
        }
        case HW_ERROR_TOO_LARGE:
            return "HandWriteDll declines a GIF of more than 4096 x 4096 pixels";
        case HW_ERROR_CANNOT_KEEP:
            return "HandWriteDll cannot write it again without changing its pixels";
        default:
            return "the re-save failed (HandWriteDll's code " + std::to_string(code) + ")";
    }
}

// A folder only this user may enter, removed with its content when the object goes.
class PrivateFolder {
  public:
    PrivateFolder() {
        std::error_code failed;
        // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds
        // the real name. The folder is created with access for its owner alone.
        std::string pattern =
            (std::filesystem::temp_directory_path(failed) / "vzv-resave-XXXXXX").string();
        if (failed || ::mkdtemp(&pattern[0]) == nullptr) {
            throw CommandError("cannot make a private folder in the temporary folder: " +
                               std::string(std::strerror(errno)) + " (TMPDIR chooses it)");
        }
        // Set only once the folder exists. If the constructor throws, the destructor does not run,
        // so nothing is removed by a wrong path.
        path = pattern;
    }
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;
    ~PrivateFolder() {
        std::error_code ignored;
        // The form with an error code is used because an exception must not leave a destructor; a
        // folder that cannot be removed is left behind.
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

}  // namespace

// A picture that HandWriteDll declines is a normal outcome with a reason, while trouble with the
// temporary files is a CommandError. Only one of bytes and reason is filled, depending on resaved.
ResaveOutcome TryResave(const std::string &picture) {
    // Lives until the function returns, so the result is read back before the folder goes, and the
    // folder is removed on a throw too.
    const PrivateFolder folder;
    const std::string copy = folder.path + "/picture";
    WriteBytes(copy, picture);
    ResaveOutcome outcome;
    // Source and target are the same path, so the copy is rewritten in place and the caller's
    // bytes stay as they were for the comparison.
    const int code = SaveGifAsGif(copy.c_str(), copy.c_str());
    outcome.resaved = code == HW_OK;
    if (outcome.resaved) {
        outcome.bytes = ReadBytes(copy, "re-saved picture");
    } else {
        outcome.reason = WhyNotResaved(code, picture);
    }
    return outcome;
}

std::string DescribeImage(const std::string &bytes) {
    const PictureInfo info = IdentifyPicture(bytes);
    std::string text = std::to_string(bytes.size()) + " bytes";
    if (info.format.empty()) {
        return text + ", not a known picture format";
    }
    text += ", " + info.format;
    // A negative width stands for dimensions that were not found, and then only size and format
    // are given. A PNG of 1000 bytes may read "1000 bytes, PNG, 640 x 480".
    if (info.width >= 0) {
        text += ", " + std::to_string(info.width) + " x " + std::to_string(info.height);
    }
    return text;
}

void PrintJson(const nlohmann::ordered_json &document) {
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
}

std::string Wrapped(const std::string &text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // A line may be exactly width bytes long, counting the space before the new word. The test
        // for an empty line keeps an overlong first word from starting with a blank line.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += "\n";
            lineLength = 0;
        } else if (lineLength > 0) {
            out += " ";
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

std::string HexText(const std::string &bytes) {
    static const char HEX_LOWER_DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The cast comes first because char may be signed, and a negative value would index
        // outside the table. The high half goes first: 0xAF gives "af".
        hex += HEX_LOWER_DIGITS[static_cast<unsigned char>(c) >> 4];
        hex += HEX_LOWER_DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

}  // namespace vizizovive::tools
