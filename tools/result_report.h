// What a conversion's result means for the operator: the library's text for the code, the
// trace line that says why, and what usually causes it. convert, batch and open share it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vizizovive::tools {

// Collects the trace lines of the conversions that run on each thread; with echo, each line
// also goes to standard error as it comes.
class TraceRecorder {
  public:
    explicit TraceRecorder(bool echo);
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    // Forgets this thread's lines; the next conversion on it starts afresh.
    static void BeginConversion();
    // The lines of this thread's conversion since BeginConversion.
    static const std::vector<std::string> &ConversionLines();
};

// What a result code means to the command's user: the library's text, but for 404 without the
// key, which the command has checked itself.
std::string ResultMeaning(int result);

struct ResultReport {
    int result = 0;
    std::string meaning;  // the library's text for the code
    std::string reason;   // the trace line that says why, when there is one
    std::string hint;     // what usually causes it, when that is known
};

// inputBytes: the input file's bytes, which tell the likely cause of a 101.
ResultReport ReportResult(int result, const std::vector<std::string> &traceLines,
                          const std::string &inputBytes);

// The report of the conversion that just ran on this thread, from its trace lines (and, for a
// 101, the input's bytes).
ResultReport ReportConversion(int result, const std::string &inputPath);

// "result 104: the record has fewer than 21 fields (...); a wrong key ...", printable.
std::string ReportLine(const ResultReport &report);

nlohmann::ordered_json ReportJson(const ResultReport &report);

// The likely cause of result 101 for this input text, from open's and convert's point of view.
std::string WhyNotBase64(const std::string &inputBytes);

// What a 104 usually means.
extern const char WRONG_KEY_HINT[];

}  // namespace vizizovive::tools
