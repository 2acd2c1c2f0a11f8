/*
 * Gathers the library's trace lines per thread and turns a conversion's result code into a report
 * of meaning, reason and hint, given out as one line or as JSON. A TraceRecorder must exist while
 * conversions run, because it installs the sink that fills the lists. On each thread
 * BeginConversion comes before a conversion and ReportConversion after it, on that same thread,
 * since the lines are found through thread-local storage.
 */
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

// Each thread appends to its own list, so conversions running side by side do not mix their lines
// and no lock is needed.
thread_local std::vector<std::string> threadLines;
bool echoLines = false;
// Guards standard error only, so that echoed lines of several threads do not run into each other.
std::mutex echoLock;

void KT_CALL RecordLine(const char *line) {
    // Stored raw: the searches in the reason work on the library's own text, and Printable is
    // applied only on output.
    threadLines.emplace_back(line);
    if (echoLines) {
        std::lock_guard<std::mutex> guard(echoLock);
        std::cerr << Printable(line) << "\n";
    }
}

// The folder the picture's workspace lies in, as the library chooses it.
std::string TemporaryFolderInUse() {
    const char *configured = std::getenv("TMPDIR");
    return configured != nullptr && *configured != '\0' ? configured : "/tmp";
}

// A 404 whose trace line names the picture's file or workspace failed in the temporary folder.
bool IsTemporaryFolderFailure(const std::string &reason) {
    return reason.find("_PIC") != std::string::npos ||
           reason.find("vzv-work-") != std::string::npos ||
           reason.find("temporary folder") != std::string::npos;
}

// An empty string means that no hint is known. Only the 101 case looks at inputBytes, which
// ReportConversion therefore fills for that code alone.
std::string HintFor(int result, const std::string &reason, const std::string &inputBytes) {
    switch (result) {
        case KT_RESULT_FILE_OR_MEMORY_ERROR:
            return IsTemporaryFolderFailure(reason)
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
    // The command has read the key itself before any conversion, so a 404 is never the key's.
    return result == KT_RESULT_FILE_OR_MEMORY_ERROR ? "a file or memory operation failed"
                                                    : KTResultText(result);
}

TraceRecorder::TraceRecorder(bool echo) {
    // Set before the sink is installed, so the first line already finds the right setting.
    echoLines = echo;
    KTSetTraceSink(RecordLine);
}

TraceRecorder::~TraceRecorder() {
    // Stops the collecting but leaves the lines already gathered on their threads.
    KTSetTraceSink(nullptr);
}

void TraceRecorder::BeginConversion() {
    threadLines.clear();
}

const std::vector<std::string> &TraceRecorder::ConversionLines() {
    // This is the live list, not a copy: the thread's next trace line or BeginConversion changes
    // it.
    return threadLines;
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

ResultReport ReportResult(int result, const std::vector<std::string> &traceLines,
                          const std::string &inputBytes) {
    ResultReport report;
    report.result = result;
    report.meaning = ResultMeaning(result);
    // Walks backwards, so the last line that is not mere progress becomes the reason; if every
    // line is progress, it stays empty.
    for (auto line = traceLines.rbegin(); line != traceLines.rend(); ++line) {
        if (!face::IsProgressTraceLine(*line)) {
            report.reason = *line;
            break;
        }
    }
    if (result != KT_RESULT_OK) {
        report.hint = HintFor(result, report.reason, inputBytes);
    }
    return report;
}

ResultReport ReportConversion(int result, const std::string &inputPath) {
    std::string inputBytes;
    // The file is read again only for the code whose hint needs its bytes.
    if (result == KT_RESULT_INPUT_NOT_UNWRAPPED) {
        try {
            // As the conversion read it: up to its first zero byte, and no further.
            inputBytes = face::ReadInputText(inputPath, "input file");
        } catch (const face::FaceError &) {
            // The input went since the conversion read it: no hint from its bytes.
        }
    }
    return ReportResult(result, TraceRecorder::ConversionLines(), inputBytes);
}

std::string ReportLine(const ResultReport &report) {
    std::string line = "result " + std::to_string(report.result) + ": " + report.meaning;
    if (!report.reason.empty()) {
        line += ": " + report.reason;
    }
    if (!report.hint.empty()) {
        line += "; " + report.hint;
    }
    // The reason may hold raw bytes from the trace, so the whole line is made printable at the
    // end.
    return Printable(line);
}

nlohmann::ordered_json ReportJson(const ResultReport &report) {
    nlohmann::ordered_json json{{"result", report.result}, {"meaning", report.meaning}};
    // Both keys are present in every report, with null in place of an empty text, so a reader need
    // not test for a missing key.
    json["reason"] =
        report.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.reason);
    json["hint"] =
        report.hint.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.hint);
    return json;
}

}  // namespace vizizovive::tools
