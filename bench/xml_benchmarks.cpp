// Building a document of N elements and taking its text: CXmlDoc beside pugixml and tinyxml2
// building and saving the same document to a string.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <pugixml.hpp>
#include <string>

#include "xml/xml_doc.h"

namespace {

// The ampersand and both angle brackets are reserved in XML, so saving each element includes the
// cost of escaping.
constexpr const char *MODEL_DATA = "a&b<c>";

void BM_CXmlDoc(benchmark::State &state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vizizovive::CXmlDoc doc;
        // Short names and an element to enter: nothing here is refused.
        (void)doc.AddElement("root");
        (void)doc.EnterElement();
        for (int i = 0; i < count; ++i) {
            (void)doc.AddElement("item", MODEL_DATA);
        }
        std::string text = doc.GetDocText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// pugixml may deliver one save in several pieces, so write must append; assigning would keep only
// the last.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void *data, size_t size) override {
        text.append(static_cast<const char *>(data), size);
    }
};

void BM_Pugixml(benchmark::State &state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        for (int i = 0; i < count; ++i) {
            root.append_child("item").text().set(MODEL_DATA);
        }
        StringWriter writer;
        // An empty indent string with format_indent still breaks lines between elements, but adds
        // no leading space.
        doc.save(writer, "", pugi::format_indent | pugi::format_no_declaration);
        benchmark::DoNotOptimize(writer.text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Tinyxml2(benchmark::State &state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        tinyxml2::XMLElement *root = doc.NewElement("root");
        // NewElement only allocates from doc; until inserted, root is not part of what Print
        // visits.
        doc.InsertEndChild(root);
        for (int i = 0; i < count; ++i) {
            root->InsertNewChildElement("item")->SetText(MODEL_DATA);
        }
        tinyxml2::XMLPrinter printer;
        doc.Print(&printer);
        // The text belongs to printer, so the pointer is good only within this iteration.
        benchmark::DoNotOptimize(printer.CStr());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// bench/main.cpp finds results by function name and argument, such as BM_CXmlDoc/10000; without
// the 10000 or 1000000 run, its growth row is silently left out.
BENCHMARK(BM_CXmlDoc)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tinyxml2)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
