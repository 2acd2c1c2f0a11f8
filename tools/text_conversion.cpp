#include "tools/text_conversion.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/host_system.h"

namespace vizizovive::tools {

std::string Shortened(const std::string &value, std::size_t limit) {
    if (value.size() <= limit) {
        return value;
    }
    // The 16 bytes taken off make room for the suffix: with limit 64, a value of 1000 bytes gives
    // 48 bytes and "... (1000 bytes)", 64 in all. The limit must be at least 16, or the
    // subtraction wraps.
    return value.substr(0, limit - 16) + "... (" + std::to_string(value.size()) + " bytes)";
}

void AddCodePageOption(CLI::App &command, int &codePage, const std::string &purpose) {
    // For CLI11 an empty result means that the value passes, and any other text is the usage
    // error. The check sees only what the user typed, so a default set by the caller is not
    // tested.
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

// The system's converter, whose refusal to convert at all is the command's error.
std::unique_ptr<host::CodePageConverter> ConverterFor(int codePage, bool toUtf8) {
    try {
        return std::make_unique<host::CodePageConverter>(codePage, toUtf8);
    } catch (const std::runtime_error &error) {
        throw CommandError(error.what());
    }
}

}  // namespace

Utf8Text ToUtf8(const std::string &bytes, int codePage) {
    const auto converter = ConverterFor(codePage, true);
    Utf8Text converted;
    const char *in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (!converter->Run(in, inLeft, converted.text)) {
        converted.text += "\xEF\xBF\xBD";  // U+FFFD for a byte that does not convert
        converted.lossless = false;
        ++in;
        --inLeft;
    }
    return converted;
}

std::string FromUtf8(const std::string &text, int codePage, const std::string &what) {
    const auto converter = ConverterFor(codePage, false);
    std::string bytes;
    const char *in = text.data();
    std::size_t inLeft = text.size();
    if (converter->Run(in, inLeft, bytes)) {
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
        // The 1 counts the space before the word: at width 10, "alpha beta" just fits. A word
        // longer than width gets a line of its own, unbroken. Line breaks in the input count as
        // spaces.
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
    // Zero takes the plural, and an empty many means that one plus "s" will do.
    return std::to_string(count) + " " + (count == 1 ? one : many.empty() ? one + "s" : many);
}

}  // namespace vizizovive::tools
