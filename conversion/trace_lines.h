// The conversion's own trace lines.
#pragma once

#include <string>

namespace vizizovive {

constexpr char TRACE_START[] = "==========================================>";
constexpr char TRACE_INPUT_READ[] = "==========================================1";
constexpr char TRACE_SUCCESS[] = "Convert...End...";

// 42 "=" followed by the result code.
std::string ResultTraceLine(int resultCode);

void TraceResult(int resultCode);

}  // namespace vizizovive
