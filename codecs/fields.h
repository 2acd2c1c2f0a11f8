// Splitting a seal record into its fields, and GUID text for unique file names.
#pragma once

#include <string>
#include <vector>

namespace vizizovive {

using FieldList = std::vector<std::string>;

// The record separator: the character "■" of code page 936, whatever the active code page.
constexpr char FIELD_SEPARATOR[] = "\xA1\xF6";

// Appends the pieces of text between separators to fields: n separators give n + 1 fields. A
// match begins only where a character of the active code page begins, never on the second byte
// of a double-byte character.
void SplitFields(std::string text, std::string separator, FieldList &fields);

// Fills out with a new GUID as 36 uppercase hexadecimal characters in groups of 8-4-4-4-12 and
// returns 1; empties out and returns 0 when no GUID could be made.
int MakeGuidText(std::string &out);

}  // namespace vizizovive
