#include "conversion/trace_lines.h"

#include "platform/trace.h"

namespace vizizovive {

namespace {

// The 42 "=" that every progress line but the success line starts with.
constexpr std::size_t TRACE_RULE_LENGTH = 42;

}  // namespace

std::string ResultTraceLine(int resultCode) {
    return std::string(TRACE_RULE_LENGTH, '=') + std::to_string(resultCode);
}

void TraceResult(int resultCode) {
    platform::WriteTraceLine(ResultTraceLine(resultCode).c_str());
}

}  // namespace vizizovive
