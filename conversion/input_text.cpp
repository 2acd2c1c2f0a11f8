#include "conversion/input_text.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/file.h"

namespace vizizovive {

namespace {

// The first bytes are read on their own: the text ends at its first zero byte, so a file that
// starts with one (a sparse or zero-filled file of any size) is read no further.
constexpr std::size_t INPUT_FIRST_READ = 64 * 1024;

}  // namespace

void ReadInputText(const char *path, std::string &text) {
    platform::File file;
    file.Open(path, platform::OpenMode::ReadExisting);
    const std::uint64_t length = file.GetLength();
    if (length > text.max_size()) {
        throw std::bad_alloc();
    }
    const auto whole = static_cast<std::size_t>(length);
    const std::size_t first = whole < INPUT_FIRST_READ ? whole : INPUT_FIRST_READ;
    text.resize(first);
    std::size_t got = file.Read(&text[0], first);
    const void *zero = std::memchr(text.data(), '\0', got);
    if (zero == nullptr && got == first && whole > first) {
        text.resize(whole);
        got += file.Read(&text[first], whole - first);
        zero = std::memchr(text.data() + first, '\0', got - first);
    }
    text.resize(zero != nullptr
                    ? static_cast<std::size_t>(static_cast<const char *>(zero) - text.data())
                    : got);
    file.Close();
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
