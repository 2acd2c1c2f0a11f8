#include "tools/result_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

const char WRONG_KEY_HINT[] =
    "the record unwraps but does not split into 21 fields; a wrong key is the usual cause "
    "(check --key or VIZIZOVIVE_KEY_FILE)";

namespace {

// Guards standard error only, so that echoed lines of several threads do not run into each other.
std::mutex echoLock;

void KT_CALL EchoLine(const char *line) {
    std::lock_guard<std::mutex> guard(echoLock);
    std::cerr << Printable(line) << "\n";
}

// The folder the picture's workspace lies in, as the library chooses it.
std::string TemporaryFolderInUse() {
    const char *configured = std::getenv("TMPDIR");
    return configured != nullptr && *configured != '\0' ? configured : "/tmp";
}

std::string HintFor(const KTOutcome &outcome, const std::string &inputBytes) {
    switch (outcome.result) {
        case KT_RESULT_FILE_OR_MEMORY_ERROR:
            // The picture's only files are its workspace's, in the temporary folder.
            return outcome.stage == KT_STAGE_PICTURE
                       ? "the seal picture goes through the temporary folder \"" +
                             TemporaryFolderInUse() +
                             "\", which is full or cannot be written; TMPDIR names another"
                       : std::string();
        case KT_RESULT_INPUT_NOT_UNWRAPPED:
            return WhyNotBase64(inputBytes);
        case KT_RESULT_TOO_FEW_FIELDS:
            return WRONG_KEY_HINT;
        case KT_RESULT_IMAGE_NOT_UNWRAPPED:
            return "field 20 is empty or not strict base64 (see 'vizizovive open')";
        case KT_RESULT_SIGNATURE_REFUSED:
            return "field 17 is empty, not strict base64, or more than 6144 bytes (see "
                   "'vizizovive open')";
        default:
            return std::string();
    }
}

}  // namespace

std::string ResultMeaning(int result) {
    return KTResultText(result);
}

TraceEcho::TraceEcho(bool echo) : on(echo) {
    if (on) {
        KTSetTraceSink(EchoLine);
    }
}

TraceEcho::~TraceEcho() {
    if (on) {
        KTSetTraceSink(nullptr);
    }
}

KTOutcome NewOutcome() {
    KTOutcome outcome{};
    outcome.size = sizeof outcome;
    return outcome;
}

bool IsPictureKept(int picture) {
    return picture != KT_PICTURE_NONE && picture != KT_PICTURE_CLEAN;
}

bool PictureKept(const ResultReport &report) {
    return IsPictureKept(report.picture);
}

// The decoder says where the text leaves strict base64; the byte there tells the usual cause.
std::string WhyNotBase64(const std::string &bytes) {
    // Cuts at the first zero byte, so a file that begins with one counts as empty.
    std::string text = bytes.substr(0, std::strlen(bytes.c_str()));
    if (text.empty()) {
        return "the input file is empty";
    }
    // Tested before the decoder is asked, so that the hint names the mark and not just a single
    // odd byte.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return "the input starts with a UTF-8 byte-order mark (EF BB BF), which is not base64; "
               "save it without one";
    }
    const face::Base64Stop stop = face::WhereInputTextStops(text);
    // Here the text ran out, so there is no offending byte to show; where and byte are used only
    // below.
    if (stop.ended) {
        return "the base64 text ends inside a group of four symbols: it is cut short or has "
               "extra characters (a truncated file?)";
    }
    const char byte = stop.byte;
    const std::string at =
        " at byte " + std::to_string(stop.where) + " of the text (CR LF not counted)";
    if (byte == '-' || byte == '_') {
        return "the text uses the URL-safe base64 alphabet ('-' and '_')" + at;
    }
    if (byte == '=') {
        return "'=' before the end of the text" + at;
    }
    char shown[8];
    // The cast keeps a byte such as 0xE9 from printing as 0xFFFFFFE9. Four characters and the
    // terminator fit in the buffer.
    std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(byte));
    return std::string("the text is not strict base64: byte ") + shown + at;
}

namespace {

// What says why: the outcome's message for a 404, the library's words on a picture that was
// not cleaned (embedded as it came, or refused for it).
std::string ReasonOf(const KTOutcome &outcome) {
    if (outcome.result == KT_RESULT_FILE_OR_MEMORY_ERROR) {
        return outcome.message;
    }
    if (outcome.result == KT_RESULT_PICTURE_NOT_CLEAN) {
        return outcome.pictureReason;
    }
    if (IsPictureKept(outcome.picture) && outcome.result == KT_RESULT_OK) {
        return std::string(face::PICTURE_KEPT_LINE_START) + outcome.pictureReason;
    }
    return std::string();
}

const char *StageName(int stage) {
    static const char *const NAMES[] = {"none",     "arguments", "input",   "key",
                                        "unwrap",   "split",     "picture", "signature",
                                        "document", "output",    "done"};
    return stage >= 0 && stage < static_cast<int>(sizeof NAMES / sizeof NAMES[0]) ? NAMES[stage]
                                                                                  : "unknown";
}

nlohmann::ordered_json PictureName(int picture) {
    switch (picture) {
        case KT_PICTURE_CLEAN:
            return "clean";
        case KT_PICTURE_NOT_GIF:
            return "not_gif";
        case KT_PICTURE_DECLINED:
            return "declined";
        case KT_PICTURE_RESAVE_FAILED:
            return "resave_failed";
        default:
            return nullptr;
    }
}

}  // namespace

ResultReport ReportResult(const KTOutcome &outcome, const std::string &inputBytes) {
    ResultReport report;
    report.result = outcome.result;
    report.meaning = ResultMeaning(outcome.result);
    report.reason = ReasonOf(outcome);
    report.stage = outcome.stage;
    report.systemError = outcome.systemError;
    report.picture = outcome.picture;
    if (outcome.result != KT_RESULT_OK) {
        report.hint = HintFor(outcome, inputBytes);
    }
    return report;
}

ResultReport ReportConversion(const KTOutcome &outcome, const std::string &inputPath) {
    std::string inputBytes;
    if (outcome.result == KT_RESULT_INPUT_NOT_UNWRAPPED) {
        try {
            // As the conversion read it: up to its first zero byte, and no further.
            inputBytes = face::ReadInputText(inputPath, "input file");
        } catch (const face::FaceError &) {
            // The input went since the conversion read it: no hint from its bytes.
        }
    }
    return ReportResult(outcome, inputBytes);
}

// The reason comes shown for a terminal already, as the library shows its lines.
std::string ReportLine(const ResultReport &report) {
    std::string line = Printable("result " + std::to_string(report.result) + ": " + report.meaning);
    if (!report.reason.empty()) {
        line += ": " + report.reason;
    }
    if (!report.hint.empty()) {
        line += "; " + Printable(report.hint);
    }
    return line;
}

nlohmann::ordered_json ReportJson(const ResultReport &report) {
    nlohmann::ordered_json json{{"result", report.result}, {"meaning", report.meaning}};
    json["reason"] =
        report.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.reason);
    json["hint"] =
        report.hint.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.hint);
    json["stage"] = StageName(report.stage);
    json["errno"] = report.systemError;
    json["picture"] = PictureName(report.picture);
    return json;
}

}  // namespace vizizovive::tools
