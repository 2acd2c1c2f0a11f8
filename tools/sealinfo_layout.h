// The sealinfo layout that the conversion writes: "<sealinfo>", then one element a line,
// "<name>text</name>" (or "<name/>" when it is empty), then "</sealinfo>", each line ending in CR
// LF. A text may hold what XML does not allow (the conversion leaves a byte after a lead byte as it
// is), so where XML fails the layout is read instead.
#pragma once

#include <string>
#include <vector>

namespace vizizovive::tools {

struct Element {
    std::string name;
    std::string value;  // unescaped
};

// The elements of a document in the layout; false when the text is not in it.
bool ReadSealInfoLayout(const std::string &text, std::vector<Element> &elements);

}  // namespace vizizovive::tools
