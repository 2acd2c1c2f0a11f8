// EscapeText and the two passes that element building runs agree byte for byte. Under a
// single-byte code page the output holds no markup character and unescapes to the input; under
// code page 936 every markup character outside a double-byte character is replaced.
#include <cstring>
#include <string>

#include "VIZizoVive.h"
#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"
#include "xml/escape.h"

namespace {

// Reads the escaped text as the escaping wrote it: character by character.
std::string Unescape(const std::string &text, bool doubleByte) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (doubleByte && vizizovive::platform::IsLeadByte(static_cast<unsigned char>(text[i])) &&
            i + 1 < text.size()) {
            out.append(text, i, 2);
            i += 2;
        } else if (text.compare(i, 4, "&lt;") == 0) {
            out += '<', i += 4;
        } else if (text.compare(i, 4, "&gt;") == 0) {
            out += '>', i += 4;
        } else if (text.compare(i, 5, "&amp;") == 0) {
            out += '&', i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool doubleByte = data[0] % 2 == 0;
    KTSetCodePage(doubleByte ? 936 : 1252);
    const std::string text(reinterpret_cast<const char *>(data + 1),
                           strnlen(reinterpret_cast<const char *>(data + 1), size - 1));
    const std::string escaped = vizizovive::EscapeText(text.c_str());
    // What element building writes, measured and written in its two passes, is the same.
    std::string written(vizizovive::EscapedLength(text.data(), text.size()), '\0');
    const char *end = vizizovive::WriteEscaped(text.data(), text.size(), &written[0]);
    if (written != escaped || end != written.data() + written.size()) {
        vizizovive::fuzzing::Fail("element building escapes otherwise than EscapeText");
    }
    if (Unescape(escaped, doubleByte) != text) {
        vizizovive::fuzzing::Fail("the escaped text does not unescape to the input");
    }
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (doubleByte && vizizovive::platform::IsLeadByte(static_cast<unsigned char>(c)) &&
            i + 1 < escaped.size()) {
            ++i;  // the second byte of a character may be anything
            continue;
        }
        if (c == '<' || c == '>') {
            vizizovive::fuzzing::Fail("a markup character was left");
        }
    }
    return 0;
}
