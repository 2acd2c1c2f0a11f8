#include "tools/glob_match.h"

#include <cstddef>

namespace vizizovive::tools {

namespace {

// Matches the bracket expression at pattern[at] (just after "[") against c; sets at past its
// "]". False in found where the expression has no "]": the "[" is then a plain character.
bool MatchBracket(std::string_view pattern, std::size_t &at, char c, bool &found) {
    std::size_t i = at;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    i += negated;
    bool matched = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) {
            low = pattern[++i];
        }
        char high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = pattern[i + 2];
            i += 2;
        }
        const auto value = static_cast<unsigned char>(c);
        matched |=
            static_cast<unsigned char>(low) <= value && value <= static_cast<unsigned char>(high);
        ++i;
    }
    found = i < pattern.size();
    if (found) {
        at = i + 1;
    }
    return matched != negated;
}

}  // namespace

// Left to right; at a "*" the place after it is remembered, and a mismatch later goes back to
// let the "*" take one more character, as far as the subject reaches.
bool GlobMatch(std::string_view pattern, std::string_view subject) {
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starSubject = 0;
    while (s < subject.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = ++p;
            starSubject = s;
            continue;
        }
        bool step = false;
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '?') {
                step = true;
                ++p;
            } else if (c == '[') {
                std::size_t after = p + 1;
                bool found = false;
                const bool matched = MatchBracket(pattern, after, subject[s], found);
                if (found) {
                    step = matched;
                    if (matched) {
                        p = after;
                    }
                } else if (subject[s] == '[') {
                    step = true;  // a "[" without its "]" is a plain character
                    ++p;
                }
            } else if (c == '\\') {
                // A "\" that ends the pattern escapes nothing, and matches nothing.
                if (p + 1 < pattern.size() && pattern[p + 1] == subject[s]) {
                    step = true;
                    p += 2;
                }
            } else if (c == subject[s]) {
                step = true;
                ++p;
            }
        }
        if (step) {
            ++s;
        } else if (starAt != std::string_view::npos) {
            p = starAt;
            s = ++starSubject;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace vizizovive::tools
