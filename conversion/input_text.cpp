#include "conversion/input_text.h"

#include <cstring>

#include "platform/file.h"

namespace vizizovive {

std::string ReadInputText(const char *path) {
    std::string text = platform::ReadWholeFile(path);
    text.resize(std::strlen(text.c_str()));
    return text;
}

void RemoveCrLfPairs(std::string &text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        text[kept++] = text[i];
    }
    text.resize(kept);
}

}  // namespace vizizovive
