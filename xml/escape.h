// Escaping of element data: "<", "&" and ">" become entity references.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive {

// For the tests and the fuzzer, the escape as one call: returns the escaped text (the document
// writes it in place with WriteEscaped). A lead byte of the active code page and the byte after
// it are one character and are copied unchanged together.
std::string EscapeText(const char *text);

// The same escaping (one walk serves all of these) in two passes over a buffer the caller
// sizes: the length of the escaped text, then the escaped bytes written at out (returns the end
// of what was written). Element building uses these to escape straight into the element's text.
std::size_t EscapedLength(const char *text, std::size_t length);
char *WriteEscaped(const char *text, std::size_t length, char *out);

// For the tests of the escape's growth: EscapeText, also telling how much room the output buffer
// had at the end and how many times it had to grow.
struct EscapeOutcome {
    std::string text;
    std::size_t room;
    int growths;
};
EscapeOutcome EscapeTextMeasured(const char *text);

}  // namespace vizizovive
