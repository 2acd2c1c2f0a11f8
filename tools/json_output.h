// The command's JSON output.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vizizovive::tools {

// Prints a JSON document on standard output; bytes that are not UTF-8 in its strings become
// U+FFFD rather than stopping the output.
void PrintJson(const nlohmann::ordered_json &document);

// The same text, for another stream.
std::string JsonText(const nlohmann::ordered_json &document);

// Bytes as lowercase hexadecimal digits, for bytes that are not text.
std::string HexText(const std::string &bytes);

}  // namespace vizizovive::tools
