// What a conversion's result means for the operator, from the library's outcome of it: the
// library's text for the code, the outcome's message that says why, and what usually causes it.
// convert, batch and open share it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "VIZizoVive.h"

namespace vizizovive::tools {

// With -v, every trace line goes to standard error as it comes, shown as the library's default
// sink shows it; otherwise the library's sink is left as it is.
class TraceEcho {
  public:
    explicit TraceEcho(bool on);
    ~TraceEcho();
    TraceEcho(const TraceEcho &) = delete;
    TraceEcho &operator=(const TraceEcho &) = delete;

  private:
    bool on;
};

// A KTOutcome ready for a conversion.
KTOutcome NewOutcome();

// What a result code means to the command's user: the library's text for it.
std::string ResultMeaning(int result);

struct ResultReport {
    int result = 0;
    std::string meaning;  // the library's text for the code
    std::string reason;   // what says why, shown for a terminal already; "" for none
    std::string hint;     // what usually causes it, when that is known
    int stage = KT_STAGE_NONE;
    int systemError = 0;
    int picture = KT_PICTURE_NONE;
};

// Whether a KT_PICTURE_ code says the seal picture was embedded as it came.
bool IsPictureKept(int picture);
// Whether the conversion embedded its seal picture as it came.
bool PictureKept(const ResultReport &report);

// inputBytes: the input file's bytes, which tell the likely cause of a 101.
ResultReport ReportResult(const KTOutcome &outcome, const std::string &inputBytes);

// The report of a conversion of the file at inputPath (whose bytes tell the cause of a 101).
ResultReport ReportConversion(const KTOutcome &outcome, const std::string &inputPath);

// "result 104: the record has fewer than 21 fields (...); a wrong key ...", printable.
std::string ReportLine(const ResultReport &report);

nlohmann::ordered_json ReportJson(const ResultReport &report);

// The likely cause of result 101 for this input text, from open's and convert's point of view.
std::string WhyNotBase64(const std::string &inputBytes);

// What a 104 usually means.
extern const char WRONG_KEY_HINT[];

}  // namespace vizizovive::tools
