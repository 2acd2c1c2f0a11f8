// The conversion's own trace lines.
#pragma once

#include <string>
#include <string_view>

namespace vizizovive {

constexpr char TRACE_START[] = "==========================================>";
constexpr char TRACE_INPUT_READ[] = "==========================================1";
constexpr char TRACE_SUCCESS[] = "Convert...End...";
// The start of the line that says the seal picture went into the output as it came, and why.
constexpr char TRACE_PICTURE_KEPT[] = "The seal picture is embedded unchanged: ";

// 42 "=" followed by the result code.
std::string ResultTraceLine(int resultCode);

void TraceResult(int resultCode);

}  // namespace vizizovive
