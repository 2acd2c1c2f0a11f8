#include "conversion/input_text.h"

#include <cstring>

#include "platform/file.h"

namespace vizizovive {

void ReadInputText(const char *path, std::string &text) {
    platform::ReadWholeFileInto(path, text);
    text.resize(std::strlen(text.c_str()));
}

// The text between pairs moves down in blocks, found with memchr.
void RemoveCrLfPairs(std::string &text) {
    char *const begin = &text[0];
    const char *const end = begin + text.size();
    char *kept = begin;
    const char *from = begin;
    const char *search = begin;
    while (const void *found = std::memchr(search, '\r', static_cast<std::size_t>(end - search))) {
        const char *cr = static_cast<const char *>(found);
        if (cr + 1 < end && cr[1] == '\n') {
            std::memmove(kept, from, static_cast<std::size_t>(cr - from));
            kept += cr - from;
            from = cr + 2;
            search = from;
        } else {
            search = cr + 1;
        }
    }
    std::memmove(kept, from, static_cast<std::size_t>(end - from));
    kept += end - from;
    text.resize(static_cast<std::size_t>(kept - begin));
}

}  // namespace vizizovive
