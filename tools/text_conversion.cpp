#include "tools/text_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/commands.h"

namespace vizizovive::tools {

std::string Shortened(const std::string &value, std::size_t limit) {
    if (value.size() <= limit) {
        return value;
    }
    return value.substr(0, limit - 16) + "... (" + std::to_string(value.size()) + " bytes)";
}

void AddCodePageOption(CLI::App &command, int &codePage, const std::string &purpose) {
    const CLI::Validator known(
        [](std::string &text) -> std::string {
            int value = 0;
            if (!CLI::detail::lexical_cast(text, value) || !face::IsKnownCodePage(value)) {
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
    if (codePage >= 28591 && codePage <= 28605) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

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
        std::vector<char> room(inLeft * 4 + 16);
        char *next = room.data();
        std::size_t outLeft = room.size();
        char *input = const_cast<char *>(in);
        const std::size_t result = iconv(handle, &input, &inLeft, &next, &outLeft);
        in = input;
        out.append(room.data(), static_cast<std::size_t>(next - room.data()));
        return result != static_cast<std::size_t>(-1) || inLeft == 0;
    }

  private:
    iconv_t handle;
};

}  // namespace

Utf8Text ToUtf8(const std::string &bytes, int codePage) {
    Converter converter("UTF-8", IconvName(codePage));
    Utf8Text converted;
    const char *in = bytes.data();
    std::size_t inLeft = bytes.size();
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
    const std::size_t length = face::Utf8CharacterLength(text, at);
    if (length == 0) {
        throw CommandError(what + ": the text is not UTF-8 (at byte " + std::to_string(at) +
                           "); give other bytes as {\"hex\": \"...\"}");
    }
    throw CommandError(what + ": code page " + std::to_string(codePage) +
                       " cannot hold the character \"" + text.substr(at, length) +
                       "\"; give its bytes as {\"hex\": \"...\"} or choose --code-page");
}

std::string Printable(const std::string &text) {
    return face::Printable(text);
}

std::string Wrapped(const std::string &text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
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

std::string Counted(std::size_t count, const std::string &one, const std::string &many) {
    return std::to_string(count) + " " + (count == 1 ? one : many.empty() ? one + "s" : many);
}

}  // namespace vizizovive::tools
