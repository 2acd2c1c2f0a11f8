// Texts of records and of the terminal: the code page option, conversion between a code page
// and UTF-8, and text made safe and short for a terminal or a help text.
#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

namespace vizizovive::tools {

// Adds --code-page: only the code pages that the library knows pass (a usage error otherwise).
void AddCodePageOption(CLI::App &command, int &codePage, const std::string &purpose);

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

// Text for a terminal: control characters (C0, DEL and C1, raw or in UTF-8) written as \xNN and a
// backslash doubled, so nothing in a record can move the cursor, change the terminal's state or
// pass for an escape.
std::string Printable(const std::string &text);

// The value itself, or its first characters and its length when it is long (for terminals).
std::string Shortened(const std::string &value, std::size_t limit = 64);

// "1 input", "2 inputs": count and the noun in its number.
std::string Counted(std::size_t count, const std::string &one, const std::string &many = "");

// Text broken into lines of at most width characters at spaces, for help texts.
std::string Wrapped(const std::string &text, std::size_t width = 80);

}  // namespace vizizovive::tools
