#include "encodings/fields.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstdio>
#include <cstring>

#include "encodings/ascii_words.h"
#include "platform/code_page.h"

namespace vizizovive {

namespace {

// Length of the character that starts at position: two bytes for a lead byte with a byte after
// it, else one.
std::size_t CharacterLength(std::string_view text, std::size_t position,
                            const unsigned char *leadBytes) {
    const bool lead = leadBytes[static_cast<unsigned char>(text[position])] != 0;
    return lead && position + 1 < text.size() ? 2 : 1;
}

bool SeparatorAt(std::string_view text, std::size_t position, std::string_view separator) {
    return std::memcmp(text.data() + position, separator.data(), separator.size()) == 0;
}

// Whether the 64 bytes at bytes are all ASCII: four 16-byte loads and one test of their top
// bits where SSE2 is there (every x86-64 processor), eight words elsewhere.
bool IsAsciiRun(const char *bytes) {
#ifdef __SSE2__
    const auto *blocks = reinterpret_cast<const __m128i *>(bytes);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(blocks), _mm_loadu_si128(blocks + 1)),
                     _mm_or_si128(_mm_loadu_si128(blocks + 2), _mm_loadu_si128(blocks + 3)));
    return _mm_movemask_epi8(any) == 0;
#else
    std::uint64_t any = 0;
    for (int i = 0; i < 64; i += 8) {
        any |= LoadWord(bytes + i);
    }
    return IsAsciiWord(any);
#endif
}

// How many bytes from position can be passed over whole, eight at a time: ASCII bytes are
// characters of their own, and none of them may begin the separator. A separator that begins
// with a byte above 0x7F (as the record's does) cannot begin in ASCII at all, so long runs (the
// base64 payloads) go 64 bytes a step.
std::size_t SkippableBytes(std::string_view text, std::size_t position,
                           std::string_view separator) {
    const auto first = static_cast<unsigned char>(separator[0]);
    const char *bytes = text.data();
    std::size_t skipped = 0;
    if (first >= 0x80) {
        while (position + skipped + 64 <= text.size() && IsAsciiRun(bytes + position + skipped)) {
            skipped += 64;
        }
    }
    while (position + skipped + 8 <= text.size()) {
        const std::uint64_t word = LoadWord(bytes + position + skipped);
        if (!IsAsciiWord(word) || HasByte(word, first)) {
            break;
        }
        skipped += 8;
    }
    return skipped;
}

}  // namespace

// One walk from left to right over character starts; after a match the walk resumes right
// behind the separator, which is where a search in the remaining text would start.
void SplitFieldViews(std::string_view text, std::string_view separator, FieldViews &fields) {
    const unsigned char *leadBytes = platform::LeadByteTable();
    std::size_t fieldStart = 0;
    std::size_t position = 0;
    while (!separator.empty() && position + separator.size() <= text.size()) {
        if (const std::size_t skipped = SkippableBytes(text, position, separator)) {
            position += skipped;
        } else if (SeparatorAt(text, position, separator)) {
            fields.push_back(text.substr(fieldStart, position - fieldStart));
            position += separator.size();
            fieldStart = position;
        } else {
            position += CharacterLength(text, position, leadBytes);
        }
    }
    fields.push_back(text.substr(fieldStart));
}

void SplitFields(std::string text, std::string separator, FieldList &fields) {
    FieldViews views;
    SplitFieldViews(text, separator, views);
    fields.insert(fields.end(), views.begin(), views.end());
}

}  // namespace vizizovive
