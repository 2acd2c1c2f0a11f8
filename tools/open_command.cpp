// vizizovive open: unwraps an input file and lists its fields, for finding out why a record
// does not convert.
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "codecs/fields.h"
#include "conversion/input_text.h"
#include "conversion/merge_data.h"
#include "tools/commands.h"
#include "tools/tool_support.h"

namespace vizizovive::tools {

namespace {

struct OpenOptions {
    std::string input;
    std::string keyFile;
    bool json = false;
    int codePage = 936;
};

const char *FieldUse(std::size_t field) {
    static const char *const kUses[] = {"sealname",
                                        "commitinfo (middle)",
                                        "commitinfo (first)",
                                        "computername",
                                        "serial",
                                        "sealypos",
                                        "sealxpos",
                                        "sealxpos",
                                        "sealypos",
                                        "startpage, endpage",
                                        "not read",
                                        "not read",
                                        "commitinfo (last)",
                                        "not read",
                                        "not read",
                                        "not read",
                                        "sealintime",
                                        "signatureinfo (payload)",
                                        "protectpos",
                                        "bs64certname",
                                        "bs64sealdata (payload)"};
    return field < RECORD_FIELD_COUNT ? kUses[field] : "not read";
}

struct FieldReport {
    std::string summary;
    std::string problem;  // empty when the field converts
};

FieldReport ReportPayload(std::size_t field, const std::string &text, const PayloadKey &key) {
    std::string plain;
    if (!UnwrapText(text, key, plain)) {
        return {"payload of " + std::to_string(text.size()) + " characters that does not unwrap",
                field == 20 ? "result 102" : "result 106"};
    }
    if (field == 20) {
        return {"picture: " + DescribeImage(plain), ""};
    }
    FieldReport report{"signature: " + std::to_string(plain.size()) + " bytes", ""};
    if (plain.size() > SIGNATURE_BYTE_LIMIT) {
        report.problem = "result 106: more than " + std::to_string(SIGNATURE_BYTE_LIMIT) + " bytes";
    }
    return report;
}

FieldReport ReportField(std::size_t field, const std::string &text, const PayloadKey &key,
                        int codePage) {
    if (field == 17 || field == 20) {
        return ReportPayload(field, text, key);
    }
    return {"\"" + ToUtf8(Shortened(text), codePage) + "\"", ""};
}

std::string ReadRecord(const std::string &path, const PayloadKey &key) {
    std::string text = ReadBytes(path);
    text.resize(std::strlen(text.c_str()));
    RemoveCrLfPairs(text);
    std::string plain;
    if (!UnwrapText(text, key, plain)) {
        throw CommandError("input file \"" + path +
                           "\": the text does not unwrap (result 101): it is empty or not "
                           "strict base64");
    }
    plain.resize(std::strlen(plain.c_str()));
    return plain;
}

int RunOpen(const OpenOptions &options) {
    PayloadKey key;
    ReadKeyFile(options.keyFile, key);
    FieldList fields;
    SplitFields(ReadRecord(options.input, key), FIELD_SEPARATOR, fields);
    std::vector<std::string> problems;
    if (fields.size() < RECORD_FIELD_COUNT) {
        problems.push_back("result 104: " + std::to_string(fields.size()) +
                           " fields; a record needs 21 (a wrong key also gives this)");
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldReport report = ReportField(i, fields[i], key, options.codePage);
        if (!report.problem.empty()) {
            problems.push_back("field " + std::to_string(i) + ": " + report.problem);
        }
        if (options.json) {
            list.push_back({{"field", i},
                            {"use", FieldUse(i)},
                            {"length", fields[i].size()},
                            {"value", report.summary}});
        } else {
            std::cout << i << "\t" << FieldUse(i) << "\t" << report.summary << "\n";
        }
    }
    if (options.json) {
        std::cout << nlohmann::ordered_json{{"fields", list}, {"problems", problems}}.dump(2)
                  << "\n";
    } else {
        for (const std::string &problem : problems) {
            std::cout << "problem: " << problem << "\n";
        }
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace

void AddOpenCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<OpenOptions>();
    CLI::App *command = app.add_subcommand(
        "open",
        "Unwrap an input file and list its fields by number with what each is used for; "
        "payloads show their size, and the picture its format and dimensions. Exit status 1 "
        "when something in the record would stop the conversion.");
    command->add_option("INPUT", options->input, "input file: base64 text of a sealed record")
        ->required();
    command->add_option("--key", options->keyFile, "payload key file of 360 bytes")->required();
    command->add_flag("--json", options->json, "print the fields as JSON");
    command->add_option("--code-page", options->codePage,
                        "code page of the texts, for printing them as UTF-8 (default 936)");
    command->callback([options, &exitStatus] { exitStatus = RunOpen(*options); });
}

}  // namespace vizizovive::tools
