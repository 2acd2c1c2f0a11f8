// vizizovive open: unwraps an input file and lists its fields, for finding out why a record
// does not convert, and where a field will not survive as written.
#include <cstring>
#include <optional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/file_kind.h"
#include "tools/result_report.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace {

using Json = nlohmann::ordered_json;

struct OpenOptions {
    std::string input;
    std::string imageOut;      // where the unwrapped picture goes ("" for nowhere)
    std::string signatureOut;  // and the unwrapped signature
    CommandKey key;
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    int codePage = 936;
};

// Gathered while the fields are gone through and printed after them. Only problems decide the exit
// status: a record with nothing but warnings still gives 0.
struct Findings {
    std::vector<std::string> problems;  // what stops the conversion, with its result
    std::vector<std::string> warnings;  // what the conversion changes
};

std::string FieldLabel(std::size_t field) {
    // Numbers start at 0, as in the rows of the listing.
    return "field " + std::to_string(field);
}

// A payload field as a structured value: what it holds once unwrapped, by the conversion's
// own stage, and for the picture what the re-saver made of it (on the conversion's way when
// decoding reached it, else sent the same way now).
Json PayloadJson(std::size_t field, const std::optional<std::string> &plain, std::size_t characters,
                 const face::InputRecord &decoded) {
    const bool picture = field == face::PICTURE_FIELD;
    Json json{{"kind", picture ? "picture" : "signature"}};
    json["unwraps"] = plain.has_value();
    if (!plain) {
        json["characters"] = characters;
        return json;
    }
    json["bytes"] = plain->size();
    if (picture) {
        const PictureInfo info = IdentifyPicture(*plain);
        json["format"] = info.format.empty() ? Json() : Json(info.format);
        json["width"] = info.width >= 0 ? Json(info.width) : Json();
        json["height"] = info.height >= 0 ? Json(info.height) : Json();
        const ResaveOutcome resave =
            decoded.PictureResaved()
                ? ResaveOutcomeOf(decoded.ResaverResult(), *plain, decoded.Picture())
                : TryResave(*plain);
        json["resaved"] = resave.resaved;
        json["resaved_bytes"] = resave.resaved ? Json(resave.bytes.size()) : Json();
        json["unchanged_because"] = resave.resaved ? Json() : Json(resave.reason);
    }
    return json;
}

// The conversion's decision about the record, in the words convert uses.
std::string ProblemOf(const face::InputRecord &seen) {
    const face::Decision &status = seen.Outcome();
    std::string problem = "result " + std::to_string(status.code) + ": " +
                          ResultMeaning(status.code) + ": " + status.what;
    switch (status.code) {
        case KT_RESULT_TOO_FEW_FIELDS:
            return problem + " (" + std::to_string(seen.Fields().size()) + "); " + WRONG_KEY_HINT;
        case KT_RESULT_IMAGE_NOT_UNWRAPPED:
        case KT_RESULT_SIGNATURE_REFUSED:
            return seen.Signature().size() > face::SIGNATURE_BYTE_LIMIT
                       ? problem + " (" + std::to_string(seen.Signature().size()) + ")"
                       : problem + " (at byte " + std::to_string(status.where) + ")";
        default:
            return problem;
    }
}

// Words a row of the listing from the object that PayloadJson made, so the listing and --json
// cannot differ. The object is const, and a const lookup must not ask for a missing key, so the
// tests here follow the order in which PayloadJson adds keys. A signature of 64 bytes gives
// "signature: 64 bytes".
std::string PayloadSummary(const Json &payload) {
    if (!payload["unwraps"].get<bool>()) {
        return "payload of " + std::to_string(payload["characters"].get<std::size_t>()) +
               " characters that does not unwrap";
    }
    std::string summary = payload["kind"].get<std::string>() + ": " +
                          std::to_string(payload["bytes"].get<std::size_t>()) + " bytes";
    // Only a picture has this key, so the summary of a signature ends with its size.
    if (payload.contains("format")) {
        summary += payload["format"].is_null() ? ", not a known picture format"
                                               : ", " + payload["format"].get<std::string>();
        if (!payload["width"].is_null()) {
            summary += ", " + std::to_string(payload["width"].get<long>()) + " x " +
                       std::to_string(payload["height"].get<long>());
        }
        summary += payload["resaved"].get<bool>()
                       ? "; re-saved by HandWriteDll to " +
                             std::to_string(payload["resaved_bytes"].get<std::size_t>()) + " bytes"
                       : "; embedded unchanged: " + payload["unchanged_because"].get<std::string>();
    }
    return summary;
}

// Whether a number field reads as what it says: blanks, a sign and decimal digits only, within
// 32 bits.
bool IsPlainNumber(const std::string &text) {
    std::size_t at = text.find_first_not_of(" \t\r\n\v\f");
    if (at != std::string::npos && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    if (at == std::string::npos || at >= text.size() ||
        text.find_first_not_of("0123456789", at) != std::string::npos) {
        return false;
    }
    const std::int32_t value = face::FieldNumber(text);
    return value != INT32_MAX && value != INT32_MIN;
}

// What the conversion will make of a text field that differs from what it says.
void WarnAboutField(std::size_t field, const std::string &text, Findings &findings) {
    const face::FieldUse use = face::FieldUseOf(field);
    const std::string label = FieldLabel(field) + " (" + use.element + ")";
    switch (use.kind) {
        case face::FieldKind::Number:
            if (!IsPlainNumber(text)) {
                findings.warnings.push_back(label + ": \"" + Printable(text) +
                                            "\" is not a plain number; it is read as " +
                                            std::to_string(face::FieldNumber(text)));
            }
            break;
        case face::FieldKind::SealInTime:
            if (text.size() < 3) {
                findings.warnings.push_back(label + ": " + std::to_string(text.size()) +
                                            " bytes; sealintime drops the first two, so it "
                                            "will be empty");
            } else if (text.size() > 16) {
                findings.warnings.push_back(label + ": " + std::to_string(text.size()) +
                                            " bytes; sealintime keeps only bytes 3 to 16");
            }
            break;
        default:
            break;
    }
}

// A text field as a value that seal takes back: UTF-8 text where the bytes convert, else
// {"hex": ...}.
Json TextFieldJson(const std::string &bytes, int codePage) {
    const Utf8Text text = ToUtf8(bytes, codePage);
    // Text that does not convert without loss must not be given as a string, as seal would then
    // write other bytes than the record had. Two such bytes FF and 41 are given as {"hex":
    // "ff41"}.
    if (text.lossless) {
        return text.text;
    }
    return Json{{"hex", HexText(bytes)}};
}

// The payloads as seal took them, for --image-out and --signature-out.
struct UnwrappedPayloads {
    std::optional<std::string> picture;
    std::optional<std::string> signature;
};

void WritePayload(const std::string &path, const std::optional<std::string> &bytes,
                  const char *what) {
    if (path.empty()) {
        return;
    }
    if (!bytes) {
        throw CommandError(std::string("the ") + what +
                           " does not unwrap: nothing was written to " + Printable(path));
    }
    WriteBytes(path, *bytes);
}

// Both payload outputs checked before anything is read: neither may be the input or the key,
// and standard output takes one of them at most, and then no JSON.
void CheckPayloadOutputs(const OpenOptions &options) {
    const bool imageToStandardOutput = IsStandardStream(options.imageOut);
    const bool signatureToStandardOutput = IsStandardStream(options.signatureOut);
    if (imageToStandardOutput && signatureToStandardOutput) {
        throw UsageError("--image-out and --signature-out cannot both be standard output");
    }
    if ((imageToStandardOutput || signatureToStandardOutput) && options.json) {
        throw UsageError(
            "--json writes to standard output: give --image-out or "
            "--signature-out a file");
    }
    RefuseWritingOverReads(
        {{options.input, "input"}, {options.key.Path(), "--key"}},
        {{options.imageOut, "--image-out"}, {options.signatureOut, "--signature-out"}});
}

int RunOpen(const OpenOptions &options) {
    CheckPayloadOutputs(options);
    // With a payload on standard output, the listing goes to standard error.
    std::ostream &listing =
        IsStandardStream(options.imageOut) || IsStandardStream(options.signatureOut) ? std::cerr
                                                                                     : std::cout;
    UnwrappedPayloads payloads;
    const std::string bytes = ReadInputText(options.input);
    if (IsMergeData(bytes)) {
        throw RefusedError("input file \"" + Printable(options.input) +
                           "\" is merge data (a converted output), not a sealed record: "
                           "'vizizovive show' reads it");
    }
    face::Key key;
    options.key.Load(key);
    const face::InputRecord seen = face::DecodeInputText(bytes, key);
    if (seen.Outcome().code == KT_RESULT_INPUT_NOT_UNWRAPPED) {
        throw CommandError("input file \"" + Printable(options.input) +
                           "\": result 101: " + ResultMeaning(KT_RESULT_INPUT_NOT_UNWRAPPED) +
                           "; " + WhyNotBase64(bytes));
    }
    const std::vector<std::string_view> &fields = seen.Fields();
    Findings findings;
    if (!seen.Outcome().Ok()) {
        findings.problems.push_back(ProblemOf(seen));
    }
    if (fields.size() > face::FIELD_COUNT) {
        findings.warnings.push_back("fields " + std::to_string(face::FIELD_COUNT) + " to " +
                                    std::to_string(fields.size() - 1) + " are not read");
    }
    Json values = Json::array();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const face::FieldUse use = face::FieldUseOf(i);
        const bool payload =
            use.kind == face::FieldKind::Signature || use.kind == face::FieldKind::Picture;
        const std::string field(fields[i]);
        Json value;
        if (payload) {
            // What the stage makes of it, also where the conversion stopped before it.
            std::string plain;
            const face::Decision unwrapped = face::UnwrapPayloadField(i, field, key, plain);
            std::optional<std::string> &kept =
                use.kind == face::FieldKind::Picture ? payloads.picture : payloads.signature;
            if (unwrapped.Ok()) {
                kept = std::move(plain);
            }
            value = PayloadJson(i, kept, field.size(), seen);
            if (value.contains("resaved") && !value["resaved"].get<bool>()) {
                findings.warnings.push_back(
                    FieldLabel(i) + " (" + use.element + "): the picture is embedded unchanged, " +
                    "with whatever it hides: " + value["unchanged_because"].get<std::string>());
            }
        } else {
            value = TextFieldJson(field, options.codePage);
            WarnAboutField(i, field, findings);
        }
        values.push_back(value);
        if (!options.json && !options.quiet) {
            const std::string text = options.verbose ? field : Shortened(field);
            const std::string shown =
                payload ? PayloadSummary(value)
                        : "\"" + Printable(ToUtf8(text, options.codePage).text) + "\"";
            listing << i << "\t" << (use.element.empty() ? "not read" : use.element) << "\t"
                    << shown << "\n";
        }
    }
    if (options.json) {
        PrintJson({{"input", options.input},
                   {"result", seen.Outcome().code},
                   {"fields", values},
                   {"problems", findings.problems},
                   {"warnings", findings.warnings}});
    } else {
        for (const std::string &warning : findings.warnings) {
            listing << "warning: " << warning << "\n";
        }
        for (const std::string &problem : findings.problems) {
            listing << "problem: " << problem << "\n";
        }
    }
    WritePayload(options.imageOut, payloads.picture, "picture (field 20)");
    WritePayload(options.signatureOut, payloads.signature, "signature (field 17)");
    return findings.problems.empty() ? 0 : 1;
}

}  // namespace

void AddOpenCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<OpenOptions>();
    CLI::App *command = app.add_subcommand(
        "open", "List the fields of an input file, to find out why it does not convert.");
    command->footer(Wrapped(
        "Unwraps an input file and lists its fields by number with the element each goes "
        "into; payloads show their size, and the picture its format, its dimensions and what "
        "HandWriteDll makes of it (re-saved, or embedded unchanged and why). Warns "
        "where the conversion will change a field (a number that is not one, a short "
        "sealintime) and names what would stop it. The key is --key, else the file that "
        "VIZIZOVIVE_KEY_FILE names. Exit status 1 when something in the record would stop the "
        "conversion."));
    AddQuietAndVerbose(*command, options->quiet, options->verbose,
                       "every text field whole, never shortened");
    command
        ->add_option("INPUT", options->input,
                     "input file: base64 text of a sealed record ('-': standard input)")
        ->required();
    options->key.AddOption(*command);
    command->add_option("--image-out", options->imageOut,
                        "also write the unwrapped seal picture (field 20), as seal took it, to "
                        "this file ('-': standard output, and the listing goes to standard "
                        "error)");
    command->add_option("--signature-out", options->signatureOut,
                        "also write the unwrapped signature (field 17), as seal took it, to this "
                        "file ('-': standard output)");
    command->add_flag("--json", options->json,
                      "print {input, fields, problems, warnings}: text fields as UTF-8 strings "
                      "(or {\"hex\": ...} where the bytes do not convert), payloads as "
                      "{kind, unwraps, bytes, format, width, height, resaved, resaved_bytes, "
                      "unchanged_because}; seal --fields takes it "
                      "back");
    AddCodePageOption(*command, options->codePage,
                      "code page of the texts, for printing them as UTF-8");
    command->callback([options, &exitStatus] { exitStatus = RunOpen(*options); });
}

}  // namespace vizizovive::tools
