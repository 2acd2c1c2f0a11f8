// vizizovive show: decodes an output file and prints the merge-data document.
#include <iostream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "conversion/command_face.h"
#include "tools/file_kind.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/sealinfo_layout.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace {

struct ShowOptions {
    std::string output;
    std::string imageOut;
    bool json = false;
    bool xml = false;
    bool quiet = false;
    bool verbose = false;
    int codePage = 936;
};

std::vector<Element> ReadDocument(const std::string &path) {
    const std::string text =
        face::DecodeBase64(ReadBytes(path, "output file"), "output file \"" + path + "\"");
    if (IsNoDocument(text)) {
        throw RefusedError("output file \"" + Printable(path) +
                           "\" holds no merge data: its text decodes to bytes that are no XML, "
                           "as a sealed record's do; 'vizizovive open' reads a record (with "
                           "its key)");
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        std::vector<Element> elements;
        if (ReadSealInfoLayout(text, elements)) {
            std::cerr << PROGRAM_NAME << " show: warning: output file \"" << path
                      << "\" is not well-formed XML (" << parsed.description() << " at byte "
                      << parsed.offset
                      << "; a text holds a byte after a lead byte as the conversion leaves it); "
                         "read by the sealinfo layout\n";
            return elements;
        }
        throw CommandError("output file \"" + path + "\" holds no XML document: " +
                           parsed.description() + " at byte " + std::to_string(parsed.offset));
    }
    const pugi::xml_node root = document.document_element();
    if (std::string(root.name()) != "sealinfo") {
        throw CommandError("output file \"" + path + "\": the document is not a sealinfo");
    }
    std::vector<Element> elements;
    for (const pugi::xml_node &child : root.children()) {
        if (child.type() == pugi::node_element) {
            elements.push_back({child.name(), child.child_value()});
        }
    }
    return elements;
}

// Takes the first bs64sealdata element and stops there, even when it is empty; a document without
// one is an error.
void WriteImage(const std::vector<Element> &elements, const std::string &path) {
    for (const Element &element : elements) {
        if (element.name == "bs64sealdata") {
            // An empty value does not go through the decoder: it gives an output of zero bytes
            // instead of a decoding error.
            const std::string image = element.value.empty()
                                          ? std::string()
                                          : face::DecodeBase64(element.value, "bs64sealdata");
            WriteBytes(path, image);
            if (!IsStandardStream(path)) {
                std::cerr << "wrote " << path << ": " << DescribeImage(image) << "\n";
            }
            return;
        }
    }
    throw CommandError("the document has no bs64sealdata");
}

// "elements": an object keyed by element name, each value its text in UTF-8; "raw_base64": for
// the elements whose bytes do not convert from the code page, their bytes in base64. The facts
// about the document go beside them, never among the element names.
nlohmann::ordered_json ElementsJson(const std::vector<Element> &elements, int codePage) {
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();
    for (const Element &element : elements) {
        const Utf8Text text = ToUtf8(element.value, codePage);
        texts[element.name] = text.text;
        if (!text.lossless) {
            raw[element.name] = face::EncodeBase64(element.value);
        }
    }
    return {{"elements", texts}, {"raw_base64", raw}};
}

// Whether the embedded picture is as HandWriteDll writes it: a re-save of it gives the same
// bytes. One that is not was embedded unchanged (or by another HandWriteDll).
std::string EmbeddedPictureVerdict(const std::vector<Element> &elements) {
    // Passes over empty bs64sealdata elements and judges the first that has content; with none,
    // the verdict is an empty string. The comparison is byte for byte, so a re-saved picture that
    // looks the same but differs in one byte counts as changed.
    for (const Element &element : elements) {
        if (element.name != "bs64sealdata" || element.value.empty()) {
            continue;
        }
        const std::string picture = face::DecodeBase64(element.value, "bs64sealdata");
        const ResaveOutcome resave = TryResave(picture);
        // Here the re-save gave no bytes to compare, and the reason says why, for example "a PNG,
        // not a GIF".
        if (!resave.resaved) {
            return "embedded unchanged: " + resave.reason;
        }
        return resave.bytes == picture
                   ? "a clean GIF, as HandWriteDll re-saves it"
                   : "a GIF that a re-save changes (it holds what HandWriteDll drops): embedded "
                     "unchanged, or re-saved by another HandWriteDll";
    }
    return "";
}

// The document as UTF-8 XML, indented, each element's text converted from the code page (a text
// that does not convert whole as the listing shows it).
void PrintXml(const std::vector<Element> &elements, int codePage, std::ostream &out) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("sealinfo");
    for (const Element &element : elements) {
        root.append_child(element.name.c_str())
            .append_child(pugi::node_pcdata)
            .set_value(ToUtf8(element.value, codePage).text.c_str());
    }
    document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
}

int RunShow(const ShowOptions &options) {
    if (options.json && options.xml) {
        throw UsageError("--json and --xml each take standard output: give one");
    }
    RefuseWritingOverReads({{options.output, "shown output"}}, {{options.imageOut, "--image-out"}});
    const std::vector<Element> elements = ReadDocument(options.output);
    const std::string verdict = EmbeddedPictureVerdict(elements);
    // With the picture on standard output, the listing goes to standard error.
    std::ostream &listing = IsStandardStream(options.imageOut) ? std::cerr : std::cout;
    if (options.json) {
        nlohmann::ordered_json json = ElementsJson(elements, options.codePage);
        json["picture"] = verdict;
        listing << JsonText(json) << "\n";
    } else if (options.xml) {
        PrintXml(elements, options.codePage, listing);
    } else if (!options.quiet) {
        for (const Element &element : elements) {
            const std::string value = options.verbose ? element.value : Shortened(element.value);
            listing << element.name << ": " << Printable(ToUtf8(value, options.codePage).text)
                    << "\n";
        }
        if (!verdict.empty()) {
            listing << "picture: " << verdict << "\n";
        }
    }
    if (!options.imageOut.empty()) {
        WriteImage(elements, options.imageOut);
    }
    return 0;
}

}  // namespace

void AddShowCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<ShowOptions>();
    CLI::App *command =
        app.add_subcommand("show", "Print the merge data of an output file, element by element.");
    command->footer(Wrapped(
        "Decodes an output file and prints each element of its sealinfo document with its "
        "value; long values are shortened and show their length in bytes, control characters "
        "are shown as \\xNN; the last line says whether the seal picture is a clean GIF as "
        "HandWriteDll re-saves it or was embedded unchanged, and why. With --json, one object "
        "keyed by element name holds every value whole, in UTF-8, and \"picture\" that "
        "verdict. A document that is not well-formed XML (the conversion leaves a byte after a "
        "lead byte as it is) is read by the sealinfo layout, with a warning."));
    command
        ->add_option("OUTPUT", options->output, "output file of a conversion ('-': standard input)")
        ->required();
    command->add_option("--image-out", options->imageOut,
                        "also write the seal picture (bs64sealdata) to this file ('-': standard "
                        "output, and the listing goes to standard error)");
    AddQuietAndVerbose(*command, options->quiet, options->verbose,
                       "every value whole, never shortened");
    command->add_flag("--json", options->json,
                      "print one JSON object: \"elements\" (element name to its whole text in "
                      "UTF-8), \"raw_base64\" (the bytes of the elements that do not convert) "
                      "and \"picture\"");
    command->add_flag("--xml", options->xml,
                      "print the document as UTF-8 XML, indented, each text converted from the "
                      "code page");
    AddCodePageOption(*command, options->codePage,
                      "code page of the texts, for printing them as UTF-8");
    command->callback([options, &exitStatus] { exitStatus = RunShow(*options); });
}

}  // namespace vizizovive::tools
