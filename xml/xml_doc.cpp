#include "xml/xml_doc.h"

#include "secrets/secret_memory.h"

namespace vizizovive {

CXmlDoc::CXmlDoc() : elementIndex(new ElementIndex) {
    SetPosition(0, 0, 0);
    nextFreshIndex = 1;
    // One entry per 64 bytes of text, plus 8: the text is empty here, so 8.
    ReserveEntries(static_cast<std::int32_t>(docText.size() / 64 + 8));
    At(0) = ElementEntry{};
}

// The texts hold the record's plain fields: they are wiped before their memory goes.
CXmlDoc::~CXmlDoc() {
    WipeString(docText);
    WipeString(elementText);
}

bool CXmlDoc::EnterElement() {
    if (currentIndex == 0 || nodeType != NODE_ELEMENT) {
        return false;
    }
    SetPosition(currentIndex, childIndex, 0);
    return true;
}

}  // namespace vizizovive
