// Escaping of element data: "<", "&" and ">" become entity references.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive {

// Returns the escaped text. A lead byte of the active code page and the byte after it are one
// character and are copied unchanged together.
std::string EscapeText(const char *text);

// EscapeText, also telling how much room the output buffer had at the end and how many times
// it had to grow.
struct EscapeOutcome {
    std::string text;
    std::size_t room;
    int growths;
};
EscapeOutcome EscapeTextMeasured(const char *text);

}  // namespace vizizovive
