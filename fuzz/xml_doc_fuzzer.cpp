// Random building sequences on CXmlDoc: after every step pugixml reads the text, and every
// element it finds must lie exactly where the index says, with consistent links and levels.
#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "xml/xml_doc.h"

namespace vizizovive {

// Lets the fuzzer put the position under any parent and after any child directly, where
// EnterElement alone would reach only some of the places.
struct CXmlDocTesting {
    static void SetPosition(CXmlDoc &doc, std::int32_t parent, std::int32_t current) {
        doc.SetPosition(parent, current, 0);
    }
};

namespace {

using fuzzing::Fail;

// Walks the index's sibling chain and pugixml's children in step and recurses into each pair, one
// level deeper. Index 0 is the document itself, so as a link it means "none" and ends the chain.
void CheckChildren(const CXmlDoc &doc, const std::string &text, std::int32_t parent,
                   const pugi::xml_node &node, std::uint32_t level) {
    pugi::xml_node parsed = node.first_child();
    std::int32_t first = doc.Entry(parent).firstChild;
    // The first child's prevSibling holds the last child. With children 1, 2 and 3, entry 1 points
    // back to 3, entry 2 to 1 and entry 3 to 2.
    std::int32_t last = first != 0 ? doc.Entry(first).prevSibling : 0;
    std::int32_t previous = 0;
    for (std::int32_t child = first; child != 0; child = doc.Entry(child).nextSibling) {
        // pugixml lists text between the tags as sibling nodes, while the index holds elements
        // only, so other nodes are stepped over.
        while (parsed && parsed.type() != pugi::node_element)
            parsed = parsed.next_sibling();
        if (!parsed)
            Fail("the index has an element the text lacks");
        const ElementEntry &entry = doc.Entry(child);
        // pugixml gives the offset of the element's name, one past the "<" at which the index
        // starts the element.
        if (entry.start + 1 != parsed.offset_debug())
            Fail("start offset");
        const std::string name = parsed.name();
        if (doc.GetTagName(child) != name)
            Fail("tag name");
        const bool hasEnd = entry.EndTagLength() != 0;
        // compare returns nonzero on a difference. The length is part of the test: for the name
        // "a" the start tag must be 3 long as "<a>", or 4 as "<a/>" when there is no end tag.
        if (text.compare(entry.start, entry.StartTagLength(), "<" + name + (hasEnd ? ">" : "/>")))
            Fail("start tag");
        if (hasEnd && text.compare(entry.start + entry.length - entry.EndTagLength(),
                                   entry.EndTagLength(), "</" + name + ">"))
            Fail("end tag");
        if (entry.Level() != level || entry.parent != parent)
            Fail("level or parent");
        if (entry.IsFirst() != (child == first))
            Fail("first-child flag");
        if (entry.prevSibling != (child == first ? last : previous))
            Fail("previous sibling");
        CheckChildren(doc, text, child, parsed, level + 1);
        previous = child;
        parsed = parsed.next_sibling();
    }
    // The chain must end on the child that the first one named as last. Without children both are
    // 0.
    if (previous != last)
        Fail("last child");
    while (parsed && parsed.type() != pugi::node_element)
        parsed = parsed.next_sibling();
    if (parsed)
        Fail("the text has an element the index lacks");
}

void Check(const CXmlDoc &doc) {
    const std::string text = doc.GetDocText();
    // Entry 0 stands for the whole document, so its length must follow each insertion.
    if (doc.Entry(0).length != static_cast<std::int32_t>(text.size()))
        Fail("document length");
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // A document with no element yet is an empty text, which pugixml calls incomplete.
    const bool empty = text.empty() && result.status == pugi::status_no_document_element;
    if (!result && !empty) {
        std::fprintf(stderr, "%s at %td in:\n%s\n", result.description(), result.offset,
                     text.c_str());
        Fail("the text does not parse");
    }
    CheckChildren(doc, text, 0, parsed, 0);
}

// Names and data from a small alphabet, so that the fuzzer spends its time on structure.
const char *const MODEL_NAMES[] = {"a", "seal", "x1", "n-2", "bs64sealdata", "q"};
// Markup characters, a ready-made entity, quotes, bytes that are not valid UTF-8 and a lone blank:
// the text must still parse with any of them as data.
const char *const MODEL_DATA[] = {"", "v", "x<y", "&amp;", "\"'", "\xB0\xA1\xD6\xD0", "a>b&c", " "};

}  // namespace
}  // namespace vizizovive

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace vizizovive;
    CXmlDoc doc;
    std::vector<std::vector<std::int32_t>> children(1);
    for (size_t i = 0; i + 1 < size && i < 400; i += 2) {
        const uint8_t operation = data[i], argument = data[i + 1];
        switch (operation % 4) {
            case 0:
                // Refused where there is no element to enter, which the fuzzer means to try.
                (void)doc.EnterElement();
                break;
            case 1: {  // place the position on any element, with or without a reference child
                const std::int32_t parent = argument % children.size();
                const auto &siblings = children[parent];
                const std::int32_t reference =
                    siblings.empty() || argument & 0x80 ? 0 : siblings[argument % siblings.size()];
                CXmlDocTesting::SetPosition(doc, parent, reference);
                break;
            }
            default: {
                const std::int32_t parent = doc.ParentIndex(), reference = doc.CurrentIndex();
                const char *name = MODEL_NAMES[argument % 6];
                // The model's names are short: an element refused is a fault.
                const bool added =
                    operation % 4 == 2
                        ? doc.AddElement(name, MODEL_DATA[(argument >> 3) % 8])
                        : doc.AddElement(name, static_cast<std::int32_t>(argument) - 128);
                if (!added) {
                    __builtin_trap();
                }
                children.emplace_back();
                auto &siblings = children[parent];
                auto at = siblings.begin();
                while (at != siblings.end() && *at != reference)
                    ++at;
                siblings.insert(at == siblings.end() ? siblings.end() : at + 1, doc.CurrentIndex());
            }
        }
        Check(doc);
    }
    return 0;
}
