#include "tests/conversion/conversion_fixture.h"

#ifdef _WIN32
#include <msxml2.h>
#include <windows.h>
#else
#include <pugixml.hpp>
#endif

namespace vizizovive::testing {

std::string SealDataOf(const Elements &elements) {
    for (const auto &[name, text] : elements) {
        if (name == "bs64sealdata") {
            return DecodeBase64Outside(text);
        }
    }
    return "";
}

#ifndef _WIN32

Elements ParseSealInfo(const std::string &text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size())) << text.substr(0, 200);
    Elements elements;
    // Counted because a check of each root's name alone would pass a document with two roots, or
    // with none.
    std::size_t roots = 0;
    for (pugi::xml_node root : doc.children()) {
        ++roots;
        EXPECT_STREQ(root.name(), "sealinfo");
        for (pugi::xml_node child : root.children()) {
            EXPECT_EQ(child.type(), pugi::node_element);
            // The returned pairs have no place for attributes, so one would otherwise go
            // unnoticed.
            EXPECT_FALSE(child.first_attribute());
            elements.emplace_back(child.name(), child.child_value());
        }
    }
    EXPECT_EQ(roots, 1u);
    return elements;
}

#else

namespace {

// The document's bytes are in the ANSI code page, as MSXML reads text through wide strings.
std::wstring Widen(const std::string &text) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The first call only measures. An empty text measures 0 and gives an empty string.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string Narrow(const BSTR text) {
    // SysStringLen is 0 for a null BSTR, so a name or text that was never set comes out empty.
    const int wideLength = static_cast<int>(SysStringLen(text));
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, wideLength, &narrow[0], length, nullptr, nullptr);
    return narrow;
}

template <typename Interface>
struct Released {
    // Handed to COM calls as their out parameter; the one reference they store here is given back
    // by the destructor on every return path.
    Interface *pointer = nullptr;
    ~Released() {
        if (pointer != nullptr)
            pointer->Release();
    }
};

std::string TakeString(BSTR text) {
    std::string narrow = Narrow(text);
    SysFreeString(text);
    return narrow;
}

}  // namespace

Elements ParseSealInfo(const std::string &text) {
    CoInitialize(nullptr);
    Elements elements;
    Released<IXMLDOMDocument> doc;
    CLSID documentClass{};
    HRESULT created = CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &documentClass);
    if (SUCCEEDED(created)) {
        created = CoCreateInstance(documentClass, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IXMLDOMDocument, reinterpret_cast<void **>(&doc.pointer));
    }
    EXPECT_TRUE(SUCCEEDED(created)) << "no MSXML";
    if (FAILED(created))
        return elements;
    // Keeps the white space between elements as text nodes, which is why the loop below looks at
    // node types.
    doc.pointer->put_preserveWhiteSpace(VARIANT_TRUE);
    BSTR source = SysAllocStringLen(Widen(text).data(), static_cast<UINT>(Widen(text).size()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    doc.pointer->loadXML(source, &loaded);
    SysFreeString(source);
    EXPECT_EQ(loaded, VARIANT_TRUE) << text.substr(0, 200);
    Released<IXMLDOMElement> root;
    if (loaded != VARIANT_TRUE || FAILED(doc.pointer->get_documentElement(&root.pointer)) ||
        root.pointer == nullptr) {
        return elements;
    }
    BSTR rootName = nullptr;
    root.pointer->get_nodeName(&rootName);
    EXPECT_EQ(TakeString(rootName), "sealinfo");
    Released<IXMLDOMNodeList> children;
    root.pointer->get_childNodes(&children.pointer);
    long count = 0;
    children.pointer->get_length(&count);
    for (long i = 0; i < count; ++i) {
        Released<IXMLDOMNode> child;
        children.pointer->get_item(i, &child.pointer);
        DOMNodeType type = NODE_INVALID;
        child.pointer->get_nodeType(&type);
        if (type != NODE_ELEMENT) {
            continue;  // the CR LF between elements
        }
        BSTR name = nullptr, value = nullptr;
        child.pointer->get_nodeName(&name);
        child.pointer->get_text(&value);
        elements.emplace_back(TakeString(name), TakeString(value));
    }
    return elements;
}

#endif

}  // namespace vizizovive::testing
