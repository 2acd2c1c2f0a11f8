/*
 * Splits a text in the line-based sealinfo form into name and value pairs by matching fixed byte
 * strings, without asking whether it is XML. The first and last lines are checked before anything
 * else; then the bytes between them are walked one element at a time, and each text between two
 * tags is unescaped. Elements are appended as they are found, so a false result can leave earlier
 * ones in the caller's vector.
 */
#include "tools/sealinfo_layout.h"

namespace vizizovive::tools {

namespace {

const std::string LINE_END = "\r\n";
const std::string SEALINFO_OPEN = "<sealinfo>" + LINE_END;
const std::string SEALINFO_CLOSE = "</sealinfo>" + LINE_END;

// The text of an element as the conversion escapes it: "&lt;", "&gt;" and "&amp;" only.
std::string Unescaped(const std::string &text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "&lt;") == 0 || text.compare(i, 4, "&gt;") == 0) {
            plain += text[i + 1] == 'l' ? '<' : '>';
            // Together with the loop's own step this passes all four bytes. The result is not
            // scanned again, so "&amp;lt;" gives "&lt;" and not "<".
            i += 3;
        } else if (text.compare(i, 5, "&amp;") == 0) {
            plain += '&';
            i += 4;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

}  // namespace

bool ReadSealInfoLayout(const std::string &text, std::vector<Element> &elements) {
    const std::string &open = SEALINFO_OPEN;
    const std::string &close = SEALINFO_CLOSE;
    // The size test comes before the closing line is compared, because the subtraction there would
    // wrap for a shorter text.
    if (text.compare(0, open.size(), open) != 0 || text.size() < open.size() + close.size() ||
        text.compare(text.size() - close.size(), close.size(), close) != 0) {
        return false;
    }
    const std::size_t end = text.size() - close.size();
    for (std::size_t at = open.size(); at < end;) {
        const std::size_t nameEnd = text.find('>', at);
        if (text[at] != '<' || nameEnd == std::string::npos || nameEnd >= end) {
            return false;
        }
        const std::string name = text.substr(at + 1, nameEnd - at - 1);
        // An empty element is one tag, "<name/>".
        if (!name.empty() && name.back() == '/' &&
            text.compare(nameEnd + 1, LINE_END.size(), LINE_END) == 0) {
            elements.push_back({name.substr(0, name.size() - 1), std::string()});
            at = nameEnd + 1 + LINE_END.size();
            continue;
        }
        // The line end is part of what is searched for, so a value may hold "<", line breaks or
        // even its own closing tag, as long as CR LF does not follow that tag.
        const std::string closing = "</" + name + ">" + LINE_END;
        const std::size_t valueEnd = text.find(closing, nameEnd + 1);
        if (name.empty() || valueEnd == std::string::npos || valueEnd >= end) {
            return false;
        }
        elements.push_back({name, Unescaped(text.substr(nameEnd + 1, valueEnd - nameEnd - 1))});
        at = valueEnd + closing.size();
    }
    return true;
}

}  // namespace vizizovive::tools
