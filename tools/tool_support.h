// What the subcommands share: files, the key file, base64 and text for display.
#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

#include "codecs/payload_key.h"

namespace vizizovive::tools {

// A file's bytes; a CommandError names the file when it cannot be read.
std::string ReadBytes(const std::string &path);

// Writes the file whole or not at all; a CommandError names it on failure.
void WriteBytes(const std::string &path, const std::string &bytes);

// Reads a key file of exactly 360 bytes into key.
void ReadKeyFile(const std::string &path, PayloadKey &key);

// The strict platform decoder; a CommandError says what was being decoded.
std::string DecodeBase64Text(const std::string &text, const std::string &what);

// Unwraps a payload; false when it does not unwrap.
bool UnwrapText(const std::string &text, const PayloadKey &key, std::string &plain);

// Bytes of the given code page as UTF-8 for a terminal or JSON; bytes that do not convert
// become U+FFFD.
std::string ToUtf8(const std::string &bytes, int codePage);

// The value itself, or its first characters and its length when it is long.
std::string Shortened(const std::string &value, std::size_t limit = 64);

// One line about a picture: its format and dimensions where the format is known.
std::string DescribeImage(const std::string &bytes);

// The settings that convert and batch share: the key file (when given) becomes the host's key,
// a code page other than 0 becomes the records' code page.
void ApplyConversionSettings(const std::string &keyFile, int codePage);

// Adds --key and --code-page for those settings to a subcommand.
void AddConversionSettingOptions(CLI::App &command, std::string &keyFile, int &codePage);

// The meaning of a result code of the conversion.
const char *ResultMeaning(int result);

}  // namespace vizizovive::tools
