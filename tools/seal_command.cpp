// vizizovive seal: the producer's side. Makes an input file from a record's fields, a picture
// and a signature.
#include <algorithm>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "codecs/base64_encode.h"
#include "codecs/fields.h"
#include "codecs/rc4.h"
#include "conversion/merge_data.h"
#include "tools/commands.h"
#include "tools/tool_support.h"

namespace vizizovive::tools {

namespace {

constexpr std::size_t kSignatureField = 17;
constexpr std::size_t kImageField = 20;

struct SealOptions {
    std::string keyFile;
    std::string fieldsFile;
    std::string imageFile;
    std::string signatureFile;
    std::string output;
    std::size_t lineLength = 0;
};

std::string FromHex(const std::string &hex, std::size_t field) {
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != hex.npos) {
        throw CommandError("field " + std::to_string(field) + ": \"hex\" needs pairs of digits");
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A field is a string (its UTF-8 bytes as they are), {"hex": "..."} for any bytes, or null.
std::string FieldBytes(const nlohmann::json &value, std::size_t field) {
    if (value.is_null()) {
        return std::string();
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_object() && value.size() == 1 && value.contains("hex") &&
        value["hex"].is_string()) {
        return FromHex(value["hex"].get<std::string>(), field);
    }
    throw CommandError("field " + std::to_string(field) +
                       ": a field is a string, {\"hex\": \"...\"} or null");
}

std::size_t FieldNumber(const std::string &key) {
    if (key.empty() || key.size() > 4 || key.find_first_not_of("0123456789") != key.npos) {
        throw CommandError("\"" + key + "\" is not a field number");
    }
    return static_cast<std::size_t>(std::stoul(key));
}

std::map<std::size_t, std::string> ReadFieldsFile(const std::string &path) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(ReadBytes(path));
    } catch (const nlohmann::json::exception &error) {
        throw CommandError("fields file \"" + path + "\": " + error.what());
    }
    std::map<std::size_t, std::string> fields;
    if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i) {
            fields[i] = FieldBytes(document[i], i);
        }
    } else if (document.is_object()) {
        for (const auto &item : document.items()) {
            const std::size_t number = FieldNumber(item.key());
            fields[number] = FieldBytes(item.value(), number);
        }
    } else {
        throw CommandError("fields file \"" + path + "\": expected an array or an object");
    }
    for (std::size_t payload : {kSignatureField, kImageField}) {
        if (fields.count(payload) != 0 && !fields[payload].empty()) {
            throw CommandError("fields file \"" + path + "\": field " + std::to_string(payload) +
                               " comes from " +
                               (payload == kImageField ? "--image" : "--signature"));
        }
    }
    return fields;
}

std::string Wrap(std::string plain, const PayloadKey &key) {
    Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(), key.Bytes(),
                 PAYLOAD_KEY_LENGTH);
    return Base64Encode(plain);
}

std::string JoinRecord(const std::vector<std::string> &fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        record += (i > 0 ? FIELD_SEPARATOR : "") + fields[i];
    }
    return record;
}

// The record must split back into exactly these fields, and the conversion reads it only up to
// a zero byte.
void CheckRecordSplitsBack(const std::string &record, const std::vector<std::string> &fields) {
    const std::size_t zero = record.find('\0');
    if (zero != std::string::npos) {
        throw CommandError("a field holds a zero byte, which would end the record there");
    }
    FieldList split;
    SplitFields(record, FIELD_SEPARATOR, split);
    if (split != fields) {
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
    for (std::size_t i = 0; i < text.size(); i += lineLength) {
        out += text.substr(i, lineLength) + "\r\n";
    }
    return out;
}

int RunSeal(const SealOptions &options) {
    PayloadKey key;
    ReadKeyFile(options.keyFile, key);
    std::map<std::size_t, std::string> given = ReadFieldsFile(options.fieldsFile);
    const std::size_t count = std::max(
        RECORD_FIELD_COUNT, given.rbegin() == given.rend() ? 0 : given.rbegin()->first + 1);
    std::vector<std::string> fields(count);
    for (const auto &field : given) {
        fields[field.first] = field.second;
    }
    const std::string signature = ReadBytes(options.signatureFile);
    if (signature.size() > SIGNATURE_BYTE_LIMIT) {
        std::cerr << "vizizovive: warning: the signature has " << signature.size()
                  << " bytes; the conversion refuses more than " << SIGNATURE_BYTE_LIMIT
                  << " (result 106)\n";
    }
    fields[kSignatureField] = Wrap(signature, key);
    fields[kImageField] = Wrap(ReadBytes(options.imageFile), key);

    const std::string record = JoinRecord(fields);
    CheckRecordSplitsBack(record, fields);
    WriteBytes(options.output, BreakIntoLines(Wrap(record, key), options.lineLength));
    std::cout << "wrote " << options.output << ": " << count << " fields\n";
    return 0;
}

}  // namespace

void AddSealCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<SealOptions>();
    CLI::App *command = app.add_subcommand(
        "seal",
        "Make an input file as a producer does: the fields, with the picture wrapped into field "
        "20 and the signature into field 17, joined with the separator and wrapped under the "
        "key.");
    command->add_option("--key", options->keyFile, "payload key file of 360 bytes")->required();
    command
        ->add_option("--fields", options->fieldsFile,
                     "JSON file of the text fields: an array, or an object from field number to "
                     "text; a field may be {\"hex\": \"A1B2\"} for any bytes, or null for empty")
        ->required();
    command->add_option("--image", options->imageFile, "seal picture for field 20")->required();
    command->add_option("--signature", options->signatureFile, "signature bytes for field 17")
        ->required();
    command->add_option("--line-length", options->lineLength,
                        "break the text into CR LF lines of this many characters (0: one line)");
    command->add_option("-o,--output", options->output, "input file to write")->required();
    command->callback([options, &exitStatus] { exitStatus = RunSeal(*options); });
}

}  // namespace vizizovive::tools
