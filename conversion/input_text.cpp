#include "conversion/input_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/file.h"
#include "platform/large_pages.h"
#include "secrets/secret_memory.h"
#include "secrets/wipe.h"

namespace vizizovive {

namespace {

// The text ends at its first zero byte, wherever it lies, and the file is read no further: the
// first bytes are read on their own (a file that starts with a zero byte, a sparse or
// zero-filled file of any size, costs one read), the rest in steps of INPUT_READ_STEP, or of
// what was read so far where that is more. A short text before a long run of zeros costs a
// step more than the text, and a record of up to INPUT_READ_STEP two reads, as before.
constexpr std::size_t INPUT_FIRST_READ = 64 * 1024;
constexpr std::size_t INPUT_READ_STEP = 16 * 1024 * 1024;

// Makes text at least length bytes long, in room bytes at least, keeping what it holds: a buffer
// kept from an earlier conversion is used as it is (what lies past its text is zeros, so its
// length is not cut first and filled again), and a new one is allocated at exactly room bytes
// (a string that grows takes twice its capacity).
void LengthenTo(std::string &text, std::size_t length, std::size_t room) {
    const std::size_t needed = std::max(length, room);
    if (text.capacity() < needed) {
        std::string larger;
        platform::ReserveFreshRoom(larger, needed);
        larger.append(text);
        text.swap(larger);
        WipeString(larger);
    }
    if (text.size() < length) {
        text.resize(length);
    }
}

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
    // The room for the whole text is made once the first read finds no end.
    LengthenTo(text, first, first);
    std::size_t asked = first;
    std::size_t got = file.Read(&text[0], first);
    const void *zero = std::memchr(text.data(), '\0', got);
    // A read that gives less than it asked for found the file's end.
    while (zero == nullptr && got == asked && got < whole) {
        const std::size_t step = std::min(whole - got, std::max(got, INPUT_READ_STEP));
        LengthenTo(text, got + step, whole);
        asked = got + step;
        const std::size_t read = file.Read(&text[got], step);
        zero = std::memchr(text.data() + got, '\0', read);
        got += read;
    }
    const std::size_t kept =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char *>(zero) - text.data())
                        : got;
    // What was read past the text's end is wiped as it is cut off (see conversion/scratch.h).
    WipeSecret(&text[kept], got - kept);
    text.resize(kept);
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
    if (kept != from) {
        std::memmove(kept, from, static_cast<std::size_t>(end - from));
    }
    kept += end - from;
    WipeSecret(kept, static_cast<std::size_t>(end - kept));
    text.resize(static_cast<std::size_t>(kept - begin));
}

}  // namespace vizizovive
