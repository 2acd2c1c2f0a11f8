// Splitting a seal record into its fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vizizovive {

using FieldList = std::vector<std::string>;
// Fields as views into the text they were split from, which must outlive them.
using FieldViews = std::vector<std::string_view>;

// The record separator: the character "■" of code page 936, whatever the active code page.
constexpr char FIELD_SEPARATOR[] = "\xA1\xF6";

// Appends the pieces of text between separators to fields: n separators give n + 1 fields. A
// match begins only where a character of the active code page begins, never on the second byte
// of a double-byte character.
void SplitFields(std::string text, std::string separator, FieldList &fields);

// The same pieces, as views into text.
void SplitFieldViews(std::string_view text, std::string_view separator, FieldViews &fields);

}  // namespace vizizovive
