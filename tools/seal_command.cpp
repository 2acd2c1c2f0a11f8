// vizizovive seal: the producer's side. Makes an input file from a record's fields, a picture
// and a signature.
#include <algorithm>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace {

// The choices of one seal run. AddSealCommand binds the members to command-line options, the
// parser fills them, and RunSeal only reads them; a member whose option is not given keeps the
// default here.
struct SealOptions {
    CommandKey key;
    int codePage = 936;
    bool json = false;
    std::string fieldsFile;
    std::string imageFile;
    std::string signatureFile;
    std::string output;
    std::size_t lineLength = 0;
    bool quiet = false;
    bool verbose = false;
};

// nlohmann-json's message without its "[json.exception.parse_error.101] " tag.
std::string PlainJsonError(const nlohmann::json::exception &error) {
    const std::string message = error.what();
    const std::string::size_type tagEnd = message.find("] ");
    // Skips the bracket and the space: "[json.exception.parse_error.101] parse error" becomes
    // "parse error". A message without a tag is returned whole.
    return tagEnd == std::string::npos ? message : message.substr(tagEnd + 2);
}

std::string FromHex(const std::string &hex, std::size_t field) {
    // Checked for the whole string first, so stoi below gets two valid digits each time and cannot
    // throw. An empty string passes and gives an empty field.
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != hex.npos) {
        throw CommandError("field " + std::to_string(field) + ": \"hex\" needs pairs of digits");
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Two digits make one byte: "A1B2" gives A1, then B2.
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A payload as open --json shows it; seal makes the payloads from --image and --signature.
bool IsPayloadDescription(const nlohmann::json &value) {
    // The presence of "kind" is enough; its value is not looked at. This lets the output of open
    // --json be used again as a fields file, with its payload descriptions read as empty fields.
    return value.is_object() && value.contains("kind");
}

// A field is a string (UTF-8 text, converted to the record's code page), {"hex": "..."} for
// any bytes, or null.
std::string FieldBytes(const nlohmann::json &value, std::size_t field, int codePage) {
    // Tested before the "hex" form, so an object that has "kind" is empty whatever else it holds.
    if (value.is_null() || IsPayloadDescription(value)) {
        return std::string();
    }
    if (value.is_string()) {
        return FromUtf8(value.get<std::string>(), codePage, "field " + std::to_string(field));
    }
    // The size test refuses an object with further keys instead of ignoring them.
    if (value.is_object() && value.size() == 1 && value.contains("hex") &&
        value["hex"].is_string()) {
        return FromHex(value["hex"].get<std::string>(), field);
    }
    throw CommandError("field " + std::to_string(field) +
                       ": a field is a string, {\"hex\": \"...\"} or null");
}

std::size_t FieldNumber(const std::string &key) {
    // At most four digits keeps the number to 9999, which bounds the field list that RunSeal
    // allocates from it and keeps stoul from overflowing. Leading zeros are accepted, so "07" and
    // "7" name the same field.
    if (key.empty() || key.size() > 4 || key.find_first_not_of("0123456789") != key.npos) {
        throw CommandError("\"" + key + "\" is not a field number");
    }
    return static_cast<std::size_t>(std::stoul(key));
}

std::map<std::size_t, std::string> ReadFieldsFile(const std::string &path, int codePage) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(ReadBytes(path, "fields file"));
    } catch (const nlohmann::json::exception &error) {
        throw CommandError("fields file \"" + path + "\": not JSON: " + PlainJsonError(error));
    }
    // What open --json prints: its "fields" are the fields.
    if (document.is_object() && document.contains("fields") && document["fields"].is_array()) {
        document = nlohmann::json(document["fields"]);
    }
    std::map<std::size_t, std::string> fields;
    if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i) {
            fields[i] = FieldBytes(document[i], i, codePage);
        }
    } else if (document.is_object()) {
        for (const auto &item : document.items()) {
            const std::size_t number = FieldNumber(item.key());
            fields[number] = FieldBytes(item.value(), number, codePage);
        }
    } else {
        throw CommandError("fields file \"" + path + "\": expected an array or an object");
    }
    for (std::size_t payload : {face::SIGNATURE_FIELD, face::PICTURE_FIELD}) {
        if (fields.count(payload) != 0 && !fields[payload].empty()) {
            throw CommandError("fields file \"" + path + "\": field " + std::to_string(payload) +
                               " comes from " +
                               (payload == face::PICTURE_FIELD ? "--image" : "--signature"));
        }
    }
    return fields;
}

// The record must split back into exactly these fields, and the conversion reads it only up to
// a zero byte.
void CheckRecordSplitsBack(const std::string &record, const std::vector<std::string> &fields) {
    const std::size_t zero = record.find('\0');
    if (zero != std::string::npos) {
        throw CommandError("a field holds a zero byte, which would end the record there");
    }
    // Splits the joined record again and compares, so the check follows the rules of SplitFields
    // itself instead of searching for the two separator bytes. The code page must already be set
    // when this runs.
    if (face::SplitFields(record) != fields) {
        throw CommandError(
            "a field holds the separator 0xA1 0xF6 (\"\xE2\x96\xA0\"), which "
            "would split it");
    }
}

std::string BreakIntoLines(const std::string &text, std::size_t lineLength) {
    if (lineLength == 0) {
        return text;
    }
    std::string out;
    // Ten characters with a length of 4 give lines of 4, 4 and 2, each ended by CR LF, the last
    // one too. Empty text gives no line at all.
    for (std::size_t i = 0; i < text.size(); i += lineLength) {
        out += text.substr(i, lineLength) + "\r\n";
    }
    return out;
}

// A picture that HandWriteDll will not clean is embedded as it is, whatever it hides.
void WarnAboutPicture(const std::string &picture) {
    const PictureInfo info = IdentifyPicture(picture);
    // An unknown format is not a GIF either, so it is warned about as well. The warning does not
    // stop the sealing, and --quiet does not silence it.
    if (!IsGif(info)) {
        std::cerr << PROGRAM_NAME << " seal: warning: the image is "
                  << (info.format.empty() ? std::string("not a known picture format")
                                          : "a " + info.format)
                  << ", not a GIF: the conversion embeds it unchanged, with whatever it holds\n";
    }
}

int RunSeal(const SealOptions &options) {
    const std::vector<NamedFile> reads = {{options.fieldsFile, "--fields"},
                                          {options.imageFile, "--image"},
                                          {options.signatureFile, "--signature"},
                                          {options.key.Path(), "--key"}};
    RefuseTwoStandardInputs(reads);
    RefuseWritingOverReads(reads, {{options.output, "--output"}});
    face::Key key;
    options.key.Load(key);
    // The separator is judged as a converter of this code page splits the record.
    UseCodePage(options.codePage);
    std::map<std::size_t, std::string> given = ReadFieldsFile(options.fieldsFile, options.codePage);
    const std::size_t count =
        std::max(face::FIELD_COUNT, given.rbegin() == given.rend() ? 0 : given.rbegin()->first + 1);
    std::vector<std::string> fields(count);
    for (const auto &field : given) {
        fields[field.first] = field.second;
    }
    const std::string signature = ReadBytes(options.signatureFile, "signature file");
    if (signature.size() > face::SIGNATURE_BYTE_LIMIT) {
        std::cerr << "vizizovive: warning: the signature has " << signature.size()
                  << " bytes; the conversion refuses more than " << face::SIGNATURE_BYTE_LIMIT
                  << " (result 106)\n";
    }
    fields[face::SIGNATURE_FIELD] = face::WrapPayload(signature, key);
    const std::string image = ReadBytes(options.imageFile, "image file");
    WarnAboutPicture(image);
    fields[face::PICTURE_FIELD] = face::WrapPayload(image, key);

    const std::string record = face::JoinFields(fields);
    CheckRecordSplitsBack(record, fields);
    WriteBytes(options.output, BreakIntoLines(face::WrapPayload(record, key), options.lineLength));
    // With the input file on standard output, what is said goes to standard error.
    std::ostream &said = IsStandardStream(options.output) ? std::cerr : std::cout;
    if (options.json) {
        said << JsonText({{"output", options.output}, {"fields", count}}) << "\n";
    } else if (!options.quiet) {
        said << "wrote " << options.output << ": " << count << " fields\n";
        for (std::size_t i = 0; options.verbose && i < fields.size(); ++i) {
            said << "  field " << i << ": " << fields[i].size() << " bytes"
                 << (i == face::PICTURE_FIELD || i == face::SIGNATURE_FIELD ? " (wrapped)" : "")
                 << "\n";
        }
    }
    return 0;
}

// What the conversion makes of each field, for the producer who fills them.
std::string FieldTable() {
    std::string table =
        "Fields of a record (field number: element, what the conversion makes "
        "of it):\n";
    for (std::size_t field = 0; field < face::FIELD_COUNT; ++field) {
        const face::FieldUse use = face::FieldUseOf(field);
        table += "  " + std::to_string(field) + ": " +
                 (use.element.empty() ? std::string() : use.element + ", ") + use.description +
                 "\n";
    }
    return table + "Numbers are read as atoi reads them: \"12.5cm\" is 12, \"abc\" is 0.";
}

}  // namespace

void AddSealCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<SealOptions>();
    CLI::App *command = app.add_subcommand(
        "seal", "Make an input file from fields, a picture and a signature, as a producer does.");
    command->footer(Wrapped("The fields, with the picture wrapped into field 20 and the "
                            "signature into field 17, are joined with the separator and "
                            "wrapped under the key (--key, else the file that "
                            "VIZIZOVIVE_KEY_FILE names). '-' for one of --fields, --image and "
                            "--signature reads it from standard input, and -o - writes the input "
                            "file to standard output. An output that is one of the files read "
                            "is refused.") +
                    "\n\n" + FieldTable());
    options->key.AddOption(*command);
    command
        ->add_option("--fields", options->fieldsFile,
                     "JSON file of the text fields: an array, an object from field number to "
                     "text, or what open --json prints; a text is UTF-8 and is converted to "
                     "--code-page, a field may be {\"hex\": \"A1B2\"} for any bytes, or null "
                     "for empty")
        ->required();
    AddCodePageOption(*command, options->codePage, "code page of the record's texts");
    command->add_flag("--json", options->json, "print {output, fields} as JSON");
    command
        ->add_option("--image", options->imageFile,
                     "seal picture for field 20 (a GIF; any other picture is embedded "
                     "unchanged, with a warning)")
        ->required();
    command->add_option("--signature", options->signatureFile, "signature bytes for field 17")
        ->required();
    command->add_option("--line-length", options->lineLength,
                        "break the text into CR LF lines of this many characters (0: one line)");
    command
        ->add_option("-o,--output", options->output, "input file to write ('-': standard output)")
        ->required();
    AddQuietAndVerbose(*command, options->quiet, options->verbose,
                       "the size of every field besides the record's");
    command->callback([options, &exitStatus] { exitStatus = RunSeal(*options); });
}

}  // namespace vizizovive::tools
