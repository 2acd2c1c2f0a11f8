// Which of the two kinds of file a text is, for the command that was given the other: a sealed
// record (base64 of enciphered bytes, which open reads with the key) or merge data (base64 of a
// sealinfo document, which show reads).
#pragma once

#include <string>

namespace vizizovive::tools {

// Whether the text decodes as base64 into a document that starts as the conversion's does.
bool IsMergeData(const std::string &text);

// Whether the decoded bytes of a base64 text are no XML at all (a record's enciphered bytes).
bool IsNoDocument(const std::string &decoded);

}  // namespace vizizovive::tools
